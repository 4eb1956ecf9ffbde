// The stored settings against damaged, foreign, locked and unreachable files: the
// game keeps running, and whatever was at the path is kept.

#include "platform/store/StoredSettings.h"

#include "platform/base/Log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Tolvane::Platform::LogCapture;
using Tolvane::Platform::LogLevel;
using Tolvane::Platform::StoredSettings;
using Tolvane::Testing::TempDir;
namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

// A path that cannot be opened gives an empty string and no failure, so a missing file and an
// empty one look alike here. Tests that care about the difference check existence separately.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares file contents without printing them: they are mostly binary.
::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected) {
    // Both sizes go into the failure text because a moved file that was cut short or had data
    // added shows up there at once.
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "contents differ: " << actual.size() << " bytes, expected "
                                         << expected.size();
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The length comes from the string, not from a terminator, so zero bytes inside binary content
    // are written too. The stream closes on return, and the next reader finds the whole file.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same seed gives the same bytes on every run, so a failure can be repeated. Callers pass
// different seeds to keep the main file and its companions distinguishable when they are compared
// later.
Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// Runs SQL over a separate SQLite connection, going round StoredSettings and its type checks.
// Several statements may be joined with semicolons; SQLite stops at the first that fails. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Reads the first column of the first row, so it serves for single values as well as counts. It
// returns -1 if the file cannot be opened, the SQL does not prepare or no row comes back, which
// keeps failure apart from a true count of 0. Being a second connection, it sees committed data
// only.
long long rawCount(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Read-only mode without the create flag makes a missing file an error. A plain sqlite3_open
    // would create an empty database at the path and disturb what the test is looking at.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    sqlite3_stmt* stmt = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        n = sqlite3_column_int64(stmt, 0);
    }
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one. Finalizing a null statement, left by a failed prepare, does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

// A genuine store with enough keys to span many pages, closed cleanly.
Bytes makeStoreBytes(const std::string& path) {
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns bytes.
    EXPECT_TRUE(StoredSettings::open(path));
    for (int i = 0; i < 400; ++i) {
        // The values alone come to 400 * 100 = 40000 bytes. The fill letter cycles through the
        // alphabet, so car0 holds a's, car25 z's and car26 a's again.
        StoredSettings::setString("garage.car" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
    }
    StoredSettings::close();
    EXPECT_FALSE(fs::exists(path + "-wal")) << "a clean close folds the log into the file";
    return readBytes(path);
}

// "<path>.corrupt-YYYYMMDD-HHMMSS"
bool isDatedAsideName(const std::string& name, const std::string& path) {
    const std::string prefix = path + ".corrupt-";
    // The 15 characters are eight digits, a hyphen and six digits. Because the length must match
    // exactly, a companion ending in "-wal" is refused, and the loop below can index without
    // running past the end. Only the shape is checked, not whether the digits form a real date.
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 15) return false;
    for (std::size_t i = 0; i < 15; ++i) {
        char c = name[prefix.size() + i];
        if (i == 8 ? c != '-' : (c < '0' || c > '9')) return false;
    }
    return true;
}

// Lists full paths of set-aside files directly inside the folder, including their -wal and -shm
// companions. Directory order is unspecified, so the result is sorted to let two listings be
// compared with ==.
std::vector<std::string> asideFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos) out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class StoreFileTest : public ::testing::Test {
protected:
    // The store is reached through static calls, so an open one would outlast the test object.
    // Closing here also covers tests that stopped at a failed ASSERT, and it happens before the
    // dir member is destroyed.
    void TearDown() override { StoredSettings::close(); }
    std::string storePath() const { return dir.file("settings.db"); }
    TempDir dir;
};

// What is found at the store path before the game opens it.
struct DamagedStore {
    // Becomes part of the test's name, so it must be unique in the list and made of characters
    // GoogleTest accepts there.
    const char* name;
    // Writes the damaged file (and any companions) at the path.
    std::function<void(const std::string& path)> make;
};

// GoogleTest finds this by argument lookup when it describes a parameter. Without it, the struct
// would be printed as raw bytes.
void PrintTo(const DamagedStore& store, std::ostream* os) { *os << store.name; }

// Building the list writes nothing; each lambda runs later, inside its own test and temporary
// folder. The cases range from bytes that are no database, through real stores with parts cut or
// overwritten, to valid databases whose tables or version do not fit. Each lambda must leave
// StoredSettings closed.
std::vector<DamagedStore> damagedStores() {
    return {
        {"GarbageBytesWithLogFiles",
         [](const std::string& path) {
             writeBytes(path, randomBytes(8192, 1));
             writeBytes(path + "-wal", randomBytes(5000, 2));
             writeBytes(path + "-shm", randomBytes(32768, 3));
         }},
        {"EmptyFileWithLogFile",
         [](const std::string& path) {
             // SQLite accepts a zero-length file as an empty database, so the stray log beside it
             // is what sets this case apart from a first start.
             writeBytes(path, "");
             writeBytes(path + "-wal", randomBytes(4200, 7));
         }},
        {"TextFile", [](const std::string& path) { writeBytes(path, "money=75000\nname=Vudiz\n"); }},
        {"TruncatedDatabase",
         [](const std::string& path) {
             Bytes good = makeStoreBytes(path);
             // A database is a whole number of pages, each a power of two of at least 512 bytes,
             // so half of it is a multiple of 256. The extra 123 bytes therefore put the cut
             // inside a page, not on a boundary.
             writeBytes(path, good.substr(0, good.size() / 2 + 123));
         }},
        {"TruncatedInsideTheHeader",
         [](const std::string& path) { writeBytes(path, makeStoreBytes(path).substr(0, 60)); }},
        {"DamagedPage",
         [](const std::string& path) {
             Bytes bytes = makeStoreBytes(path);
             // Scribble over the middle of the file: pages of the settings table.
             Bytes noise = randomBytes(3000, 4);
             // Equal lengths are swapped, so the file keeps its size and its header. It still
             // looks like a proper database from outside, and the damage shows only when the pages
             // are read.
             bytes.replace(bytes.size() / 2, noise.size(), noise);
             writeBytes(path, bytes);
         }},
        {"DamagedPageWithLogFile",
         [](const std::string& path) {
             Bytes bytes = makeStoreBytes(path);
             bytes.replace(bytes.size() / 3, 2000, randomBytes(2000, 5));
             writeBytes(path, bytes);
             writeBytes(path + "-wal", randomBytes(9000, 6));
         }},
        {"ForeignDatabase",
         [](const std::string& path) {
             rawExec(path, "CREATE TABLE photos(id INTEGER PRIMARY KEY, caption TEXT);"
                           "INSERT INTO photos(caption) VALUES('holiday');");
         }},
        {"EmptyForeignDatabase", [](const std::string& path) { rawExec(path, "CREATE TABLE scratch(x); DROP TABLE scratch;"); }},
        {"OurMarkWithWrongColumns",
         [](const std::string& path) {
             // The table has the right name but only two columns, name and data, while the store's
             // rows hold three values and are queried by key and value. A matching mark and table
             // name must not be enough to accept the file.
             rawExec(path, "PRAGMA application_id = 1414483030; PRAGMA user_version = 1;"
                           "CREATE TABLE settings(name TEXT, data BLOB); INSERT INTO settings VALUES('a', 'b');");
         }},
        {"NewerSchemaVersion",
         [](const std::string& path) {
             // Called for the file it leaves behind; the returned bytes are not needed. All 400
             // rows stay readable and only the version changes, yet the store is expected to be
             // set aside and not partly understood.
             makeStoreBytes(path);
             rawExec(path, "PRAGMA user_version = 2;");
         }},
    };
}

class StoreDamagedFileTest : public StoreFileTest, public ::testing::WithParamInterface<DamagedStore> {};

TEST_P(StoreDamagedFileTest, IsMovedAsideWholeAndAFreshStoreStarts) {
    const std::string path = storePath();
    GetParam().make(path);
    const Bytes original = readBytes(path);
    // Recorded before the open, because the fresh store may create its own files under these same
    // names. Cases without companions leave the list empty.
    std::vector<std::pair<std::string, Bytes>> companions;
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(path + suffix)) companions.emplace_back(suffix, readBytes(path + suffix));
    }

    // Capture starts after the damaged file is made, which keeps log lines from building a genuine
    // store out of the count below.
    LogCapture log;
    ASSERT_TRUE(StoredSettings::open(path));
    EXPECT_TRUE(StoredSettings::isOpen());
    EXPECT_TRUE(StoredSettings::keys().empty());

    // The original is kept byte for byte under a dated name, companions beside it.
    auto storesSetAside = [&] {
        std::vector<std::string> out;
        for (const std::string& f : asideFiles(dir.path())) {
            // Companions carry the ".corrupt-" part in their names too. The garbage case leaves
            // three files aside but counts as one store.
            if (!f.ends_with("-wal") && !f.ends_with("-shm")) out.push_back(f);
        }
        return out;
    };
    const std::vector<std::string> aside = storesSetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(isDatedAsideName(aside[0], path)) << aside[0];
    EXPECT_TRUE(sameBytes(readBytes(aside[0]), original));
    for (const auto& [suffix, bytes] : companions) {
        SCOPED_TRACE(suffix);
        // The companion's new name must be the store's new name plus the old suffix, so that
        // SQLite would still pair them if someone tried to recover the data.
        EXPECT_TRUE(sameBytes(readBytes(aside[0] + suffix), bytes));
    }

    // One error line tells the player where both files are.
    int naming = 0;
    for (const auto& line : log.lines()) {
        // The set-aside name begins with the store path, so searching for the path alone would
        // match that name as well. The trailing space demands the path by itself:
        // "settings.db.corrupt-" does not contain "settings.db ".
        if (line.level == LogLevel::Error && line.text.find(path + " ") != std::string::npos &&
            line.text.find(aside[0]) != std::string::npos) {
            ++naming;
        }
    }
    EXPECT_EQ(naming, 1);

    // The fresh store is a working one, and it is not taken for damaged next time.
    StoredSettings::setInt("garage.money", 75000);
    StoredSettings::close();
    // A separate capture is needed because the first already holds the error about the move.
    LogCapture reopenLog;
    ASSERT_TRUE(StoredSettings::open(path));
    EXPECT_EQ(StoredSettings::getInt("garage.money"), 75000);
    EXPECT_FALSE(reopenLog.contains("corrupt"));
    EXPECT_FALSE(reopenLog.contains("unusable"));
    // An equal list shows that the second open neither moved another file nor renamed the first.
    EXPECT_EQ(storesSetAside(), aside);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreDamagedFileTest, ::testing::ValuesIn(damagedStores()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFileTest, ASecondDamagedFileDoesNotOverwriteTheFirstSetAside) {
    const std::string path = storePath();
    const Bytes first = randomBytes(4096, 10), second = randomBytes(4096, 11);
    writeBytes(path, first);
    ASSERT_TRUE(StoredSettings::open(path));
    StoredSettings::close();
    writeBytes(path, second); // most likely within the same second
    ASSERT_TRUE(StoredSettings::open(path));

    std::vector<std::string> aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 2u);
    std::vector<Bytes> kept{readBytes(aside[0]), readBytes(aside[1])};
    // Sorting is by name, which need not follow the order of the moves when both fall in one
    // second, so either order passes.
    EXPECT_TRUE((kept == std::vector<Bytes>{first, second}) || (kept == std::vector<Bytes>{second, first}));
}

TEST_F(StoreFileTest, UnusableRowsAreSkippedAndTheRestIsKept) {
    const std::string path = storePath();
    ASSERT_TRUE(StoredSettings::open(path));
    StoredSettings::setInt("garage.money", 75000);
    StoredSettings::setString("player.name", "Vudiz");
    StoredSettings::close();
    // Rows are key, type code, value, written past the setters' checks. 4294967296 is 2^32 and
    // would become 0 if cut to 32 bits; 1e300 and -3.5e38 fit a double but exceed a float's limit
    // of about 3.4e38. SQLite reads 9e999 as infinity, which a float can hold, so that row alone
    // is kept.
    rawExec(path, "INSERT INTO settings VALUES('from.future', 9, x'0102');"
                  "INSERT INTO settings VALUES('int.as.text', 1, 'seven');"
                  "INSERT INTO settings VALUES('int.too.big', 1, 4294967296);"
                  "INSERT INTO settings VALUES('float.null', 2, NULL);"
                  "INSERT INTO settings VALUES('string.number', 3, 12);"
                  "INSERT INTO settings VALUES('float.too.big', 2, 1e300);"
                  "INSERT INTO settings VALUES('float.too.small', 2, -3.5e38);"
                  "INSERT INTO settings VALUES('float.infinite', 2, 9e999);"
                  "INSERT INTO settings VALUES('', 1, 5);");

    LogCapture log;
    ASSERT_TRUE(StoredSettings::open(path));
    EXPECT_EQ(StoredSettings::keys(), (std::vector<std::string>{"float.infinite", "garage.money", "player.name"}));
    EXPECT_EQ(StoredSettings::getInt("garage.money"), 75000);
    EXPECT_EQ(StoredSettings::getFloat("float.infinite"), std::numeric_limits<float>::infinity());
    for (const char* key : {"from.future", "int.as.text", "int.too.big", "float.null", "string.number", "float.too.big",
                            "float.too.small"}) {
        SCOPED_TRACE(key);
        // The quotes make the match cover the whole key, and the exact count rules out both
        // silence and repeated warnings.
        EXPECT_EQ(log.count("\"" + std::string(key) + "\""), 1u);
    }
    EXPECT_TRUE(log.contains("unknown type code 9"));
    EXPECT_TRUE(log.contains("float value -3.5e+38 is out of range"));
    EXPECT_TRUE(log.contains("empty key"));
    EXPECT_TRUE(asideFiles(dir.path()).empty());

    // The skipped rows stay in the file until the player's own writes replace them.
    StoredSettings::setInt("int.as.text", 7);
    StoredSettings::close();
    // Two rows came from the setters and nine from the raw SQL, making 11. Overwriting int.as.text
    // replaces its row, so the total stays the same.
    EXPECT_EQ(rawCount(path, "SELECT count(*) FROM settings"), 11);
    EXPECT_EQ(rawCount(path, "SELECT value FROM settings WHERE key = 'int.as.text'"), 7);
}

TEST_F(StoreFileTest, AFolderAtThePathIsLeftAloneAndTheStoreRunsInMemory) {
    const std::string path = storePath();
    fs::create_directory(path);
    // A file inside the folder would reveal a folder that had been emptied or recreated.
    writeBytes(path + "/keep.txt", "player's file");

    LogCapture log;
    EXPECT_FALSE(StoredSettings::open(path));
    EXPECT_FALSE(StoredSettings::isOpen());
    EXPECT_EQ(log.count(path), 1u);
    EXPECT_TRUE(log.contains("folder"));
    EXPECT_EQ(log.lines().back().level, LogLevel::Error);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(readBytes(path + "/keep.txt"), "player's file");
    EXPECT_TRUE(asideFiles(dir.path()).empty());

    StoredSettings::setInt("works", 1);
    EXPECT_EQ(StoredSettings::getInt("works"), 1);
}

TEST_F(StoreFileTest, AnUnwritableLocationRunsInMemory) {
    const std::string blocker = dir.file("not-a-folder");
    // A regular file in place of the parent folder blocks the open even for root, which a
    // permission bit would not.
    writeBytes(blocker, "a file where a folder should be");
    const std::string path = blocker + "/settings.db";

    LogCapture log;
    EXPECT_FALSE(StoredSettings::open(path));
    EXPECT_FALSE(StoredSettings::isOpen());
    EXPECT_EQ(StoredSettings::path(), "");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().level, LogLevel::Error);
    EXPECT_TRUE(log.lines().back().text.find(path) != std::string::npos);
    EXPECT_EQ(readBytes(blocker), "a file where a folder should be");

    StoredSettings::setString("player.name", "Vudiz");
    StoredSettings::deleteKey("player.name");
    StoredSettings::setString("player.name", "Ilse");
    EXPECT_EQ(StoredSettings::getString("player.name"), "Ilse");
}

// A store held by another running copy of the game is busy, not damaged: it must
// not be moved aside.
TEST_F(StoreFileTest, AStoreLockedByAnotherProcessIsNotMovedAside) {
    const std::string path = storePath();
    ASSERT_TRUE(StoredSettings::open(path));
    StoredSettings::setInt("garage.money", 75000);
    StoredSettings::close();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // With a write-ahead log, BEGIN EXCLUSIVE alone still lets other connections read; exclusive
    // locking mode shuts them out. The SELECT makes the connection really touch the database. This
    // second connection in the same process plays the other game.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM settings;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        LogCapture log;
        EXPECT_FALSE(StoredSettings::open(path));
        EXPECT_TRUE(log.contains("left it untouched"));
        EXPECT_TRUE(asideFiles(dir.path()).empty());
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // Exclusive locking mode keeps the lock after COMMIT, so the connection must close before the
    // store can open again.
    sqlite3_close(other);

    ASSERT_TRUE(StoredSettings::open(path));
    EXPECT_EQ(StoredSettings::getInt("garage.money"), 75000);
}

// A write-protected store still gives the player their settings; nothing is
// written or moved. Root ignores file permissions, so the check runs as nobody.
TEST_F(StoreFileTest, AReadOnlyStoreIsLoadedButNotWritten) {
    const std::string folder = dir.file("shared");
    fs::create_directory(folder);
    const std::string path = folder + "/settings.db";
    ASSERT_TRUE(StoredSettings::open(path));
    StoredSettings::setInt("garage.money", 75000);
    StoredSettings::close();
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0777); // room for the shared-memory file
    ::chmod(path.c_str(), 0444);
    const Bytes before = readBytes(path);

    // The block runs in a child process, so giving up root does not affect later tests. The group
    // is dropped first, since a process that has given up root may no longer change it. Each check
    // has its own exit code, so the failure report tells which one failed, and _Exit skips
    // destructors and with them the fixture's cleanup.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(10);
            LogCapture log;
            if (StoredSettings::open(path)) std::_Exit(11);
            if (StoredSettings::getInt("garage.money") != 75000) std::_Exit(12);
            if (!log.contains("read-only")) std::_Exit(13);
            StoredSettings::setInt("garage.money", 1);
            if (StoredSettings::getInt("garage.money") != 1) std::_Exit(14);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(sameBytes(readBytes(path), before));
    EXPECT_TRUE(asideFiles(folder).empty());
}

// A good store on a medium that takes no writes at all (a read-only file system: no
// room for its shared-memory file either) still gives the player their settings.
TEST_F(StoreFileTest, AStoreWhereNothingCanBeWrittenIsLoadedReadOnly) {
    const std::string folder = dir.file("readonly");
    fs::create_directory(folder);
    const std::string path = folder + "/settings.db";
    ASSERT_TRUE(StoredSettings::open(path));
    StoredSettings::setInt("garage.money", 75000);
    StoredSettings::setString("player.name", "Vudiz");
    StoredSettings::close();
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(path.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    const Bytes before = readBytes(path);

    // Here the folder refuses new files as well. The settings must load although open returns
    // false and isOpen stays false, and the two keys expected in the log are the two set above.
    // Codes 11 to 16 tell the checks apart.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(10);
            LogCapture log;
            if (StoredSettings::open(path)) std::_Exit(11);
            if (StoredSettings::isOpen()) std::_Exit(12);
            if (StoredSettings::getInt("garage.money") != 75000) std::_Exit(13);
            if (StoredSettings::getString("player.name") != "Vudiz") std::_Exit(14);
            if (!log.contains("cannot be written") || !log.contains("loaded 2 keys read-only")) std::_Exit(15);
            StoredSettings::setInt("garage.money", 1);
            if (StoredSettings::getInt("garage.money") != 1) std::_Exit(16);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(sameBytes(readBytes(path), before));
    // Counts the folder's entries: a leftover -wal, -shm or set-aside file would make it more than
    // 1.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "only the store itself";
}

// A -wal or -shm beside a good store that cannot be opened is not the store's fault:
// the store is kept where it is, read, and the game runs in memory saying why.
class StoreCompanionTest : public StoreFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoreCompanionTest, KeepsTheStoreAndRunsInMemory) {
    const std::string path = storePath();
    ASSERT_TRUE(StoredSettings::open(path));
    StoredSettings::setInt("garage.money", 75000);
    StoredSettings::close();
    const Bytes before = readBytes(path);
    const std::string companion = path + GetParam();
    // Works only after the close above, which leaves the companion's name free.
    fs::create_directory(companion); // in the way of the file SQLite needs

    {
        LogCapture log;
        EXPECT_FALSE(StoredSettings::open(path));
        EXPECT_FALSE(StoredSettings::isOpen());
        EXPECT_EQ(StoredSettings::getInt("garage.money"), 75000);
        EXPECT_TRUE(log.contains("its companion " + companion + " is not a file"));
        EXPECT_TRUE(log.contains("running in memory"));
        EXPECT_FALSE(log.contains("moved it aside"));
        // Must stay in memory: the file is compared with its old bytes below, and the last read
        // expects 75000, not 5.
        StoredSettings::setInt("garage.money", 5);
    }
    EXPECT_TRUE(asideFiles(dir.path()).empty());
    EXPECT_TRUE(sameBytes(readBytes(path), before));
    EXPECT_TRUE(fs::is_directory(companion));

    // Once the obstacle is gone the store opens as before, with nothing lost.
    fs::remove(companion);
    ASSERT_TRUE(StoredSettings::open(path));
    EXPECT_EQ(StoredSettings::getInt("garage.money"), 75000);
}

// Test names may not contain a hyphen, so the name starts one character in: "-wal" becomes "wal".
INSTANTIATE_TEST_SUITE_P(Store, StoreCompanionTest, ::testing::Values("-wal", "-shm"),
                         [](const auto& info) { return std::string(info.param + 1); });

} // namespace

namespace Tolvane::Testing {
namespace {

// Writes made while a batch lives are read back at once, reach the file together when
// the outermost batch ends, and a close in the middle of a batch commits them.
TEST_F(StoreFileTest, ABatchCommitsItsWritesTogetherWhenTheOutermostBatchEnds) {
    const std::string path = storePath();
    ASSERT_TRUE(StoredSettings::open(path));
    // Counts through a separate connection, so writes still held in an open transaction do not
    // show.
    auto inFile = [&] { return rawCount(path, "SELECT count(*) FROM settings WHERE key LIKE 'BMW3_bodyColor_%'"); };
    {
        StoredSettings::Batch outer;
        StoredSettings::setFloat("BMW3_bodyColor_R", 0.25f);
        {
            StoredSettings::Batch inner;
            // The inner batch ends here without committing; the count of 0 below would be 1 or
            // more if it did.
            StoredSettings::setFloat("BMW3_bodyColor_G", 0.5f);
        }
        StoredSettings::setFloat("BMW3_bodyColor_B", 0.75f);
        EXPECT_FLOAT_EQ(StoredSettings::getFloat("BMW3_bodyColor_G"), 0.5f) << "reads see the batch's writes";
        EXPECT_EQ(inFile(), 0) << "nothing reaches the file before the outermost batch ends";
    }
    EXPECT_EQ(inFile(), 3);
    StoredSettings::setFloat("BMW3_bodyColor_A", 1.0f);
    EXPECT_EQ(inFile(), 4) << "after the batch every write commits on its own again";

    {
        StoredSettings::Batch open;
        StoredSettings::setInt("BMW3_disk_index", 7);
        // The batch object is still alive at this point, so its destructor runs after the store
        // has closed and must cope with that.
        StoredSettings::close();
    }
    ASSERT_TRUE(StoredSettings::open(path));
    EXPECT_EQ(StoredSettings::getInt("BMW3_disk_index"), 7) << "the close committed the open batch";
    StoredSettings::setInt("BMW3_disk_index", 8);
    // If the outlived batch had left the store thinking a batch was open, the 8 would still be
    // uncommitted and this outside read would give 7.
    EXPECT_EQ(rawCount(path, "SELECT value FROM settings WHERE key = 'BMW3_disk_index'"), 8)
        << "a batch that outlived its store leaves the next one committing each write";
}

} // namespace
} // namespace Tolvane::Testing
