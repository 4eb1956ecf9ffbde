// The stored settings' behaviour: types, defaults, persistence, deletion, refusals.

#include "platform/store/StoredSettings.h"

#include "platform/base/Log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using Tolvane::Platform::LogCapture;
using Tolvane::Platform::StoredSettings;
using Tolvane::Testing::TempDir;

namespace {

// StoredSettings is one store for the whole process, reached through static calls, so a test that
// left it open would hand its keys to the next. Each test gets a fresh fixture object and with it
// an empty folder of its own.
class StoreTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the database is closed by the time TempDir removes
    // the folder it lies in.
    void TearDown() override { StoredSettings::close(); }
    std::string storePath() const { return dir.file("settings.db"); }
    // Closing empties the memory, so whatever a test reads after this came from the file. The
    // ASSERT leaves just this helper when opening fails: the calling test goes on and fails at its
    // own checks.
    void reopen() {
        StoredSettings::close();
        ASSERT_TRUE(StoredSettings::open(storePath()));
    }
    TempDir dir;
};

// One value written with one type, then read back with every type.
struct TypedValue {
    const char* key;
    char type; // 'i', 'f' or 's'
    // The field that matches the type letter holds the value; the other two are fillers that no
    // check compares.
    int i;
    float f;
    std::string s;
    // The exact text describe() must return: type word, one space, value. An empty string
    // therefore gives "string " with the space kept, and 0.1f gives "float 0.1", not the longer
    // digits of its binary value.
    const char* description;
};

// The edges of each type: both int limits, the largest and the smallest positive float, infinity,
// an empty string, quotes and SQL inside values and keys, and UTF-8 in both. A key or value pasted
// into a statement instead of being bound would break on the SQL rows.
std::vector<TypedValue> typedValues() {
    return {
        {"garage.money", 'i', 75000, 0, "", "int 75000"},
        {"int.min", 'i', INT_MIN, 0, "", "int -2147483648"},
        {"int.max", 'i', INT_MAX, 0, "", "int 2147483647"},
        {"int.zero", 'i', 0, 0, "", "int 0"},
        {"audio.volume", 'f', 0, 0.5f, "", "float 0.5"},
        {"float.tenth", 'f', 0, 0.1f, "", "float 0.1"},
        {"float.max", 'f', 0, FLT_MAX, "", "float 3.4028235e+38"},
        {"float.denormal", 'f', 0, std::numeric_limits<float>::denorm_min(), "", "float 1e-45"},
        {"float.negative", 'f', 0, -1234.5f, "", "float -1234.5"},
        {"float.infinity", 'f', 0, std::numeric_limits<float>::infinity(), "", "float inf"},
        {"player.name", 's', 0, 0, "Vudiz", "string Vudiz"},
        {"string.empty", 's', 0, 0, "", "string "},
        {"string.sql", 's', 0, 0, "it's \"x\"'); DROP TABLE settings; --", "string it's \"x\"'); DROP TABLE settings; --"},
        {"string.utf8", 's', 0, 0, "Zürich — 東京 🚗", "string Zürich — 東京 🚗"},
        {"key with 'quotes'; DROP TABLE settings; --", 's', 0, 0, "ok", "string ok"},
        {"ключ.машина", 'i', 7, 0, "", "int 7"},
    };
}

// Does not care whether a file is open, so the same writes serve the memory-only case. A row with
// an unknown type letter writes nothing and then shows up in expectAll as a missing key.
void writeAll(const std::vector<TypedValue>& values) {
    for (const TypedValue& v : values) {
        if (v.type == 'i') StoredSettings::setInt(v.key, v.i);
        if (v.type == 'f') StoredSettings::setFloat(v.key, v.f);
        if (v.type == 's') StoredSettings::setString(v.key, v.s);
    }
}

// Each value reads back exactly with its own type and as the default with the others.
void expectAll(const std::vector<TypedValue>& values) {
    for (const TypedValue& v : values) {
        // Names the key in every failure below, which would otherwise show just the shared line of
        // the loop.
        SCOPED_TRACE(v.key);
        EXPECT_TRUE(StoredSettings::hasKey(v.key));
        // The fallbacks -7, -7.25 and "fallback" occur nowhere in the table, so a returned default
        // can't pass for a stored value. For "int.max", getInt must give 2147483647, while
        // getFloat must give -7.25 rather than a converted number.
        EXPECT_EQ(StoredSettings::getInt(v.key, -7), v.type == 'i' ? v.i : -7);
        float f = StoredSettings::getFloat(v.key, -7.25f);
        float expected = v.type == 'f' ? v.f : -7.25f;
        // Compares the bits, with no tolerance: a denormal flushed to zero or a last digit lost on
        // the way through text would fail here.
        EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0) << f << " != " << expected;
        EXPECT_EQ(StoredSettings::getString(v.key, "fallback"), v.type == 's' ? v.s : std::string("fallback"));
        // An absent key turns into "<absent>", which matches no description, so the check fails
        // with readable text instead of an empty optional.
        EXPECT_EQ(StoredSettings::describe(v.key).value_or("<absent>"), v.description);
    }
}

// Where the values are when they are read: Memory opens no file, File reads while the file is
// still open, Reopened closes and opens it between writing and reading.
enum class Backing { Memory, File, Reopened };

const char* backingName(Backing b) {
    switch (b) {
    case Backing::Memory: return "Memory";
    case Backing::File: return "File";
    default: return "Reopened";
    }
}
// GoogleTest finds this by the argument's namespace and prints the name in failures instead of the
// enum's raw value.
void PrintTo(Backing b, std::ostream* os) { *os << backingName(b); }

class StoreTypesTest : public StoreTest, public ::testing::WithParamInterface<Backing> {};

TEST_P(StoreTypesTest, ValuesReadBackWithTheirTypeAndDefaultsOtherwise) {
    // The Memory case relies on the store being closed at the start, which the TearDown of the
    // test before it sees to.
    if (GetParam() != Backing::Memory) {
        ASSERT_TRUE(StoredSettings::open(storePath()));
    }
    auto values = typedValues();
    // Written along with the others so that it takes the same way through the file; its size is
    // compared after the reopen.
    values.push_back({"string.long", 's', 0, 0, std::string(200000, 'x'), ""});
    writeAll(values);
    if (GetParam() == Backing::Reopened) reopen();
    values.pop_back(); // the long one is checked on its own: its description is unwieldy
    expectAll(values);
    EXPECT_EQ(StoredSettings::getString("string.long").size(), 200000u);

    EXPECT_FALSE(StoredSettings::hasKey("never.written"));
    EXPECT_EQ(StoredSettings::getInt("never.written", 42), 42);
    EXPECT_EQ(StoredSettings::getFloat("never.written", 4.5f), 4.5f);
    EXPECT_EQ(StoredSettings::getString("never.written", "none"), "none");
    // Without a default argument, a missing int reads as 0 and a missing string as empty.
    EXPECT_EQ(StoredSettings::getInt("never.written"), 0);
    EXPECT_EQ(StoredSettings::getString("never.written"), "");
    EXPECT_FALSE(StoredSettings::describe("never.written").has_value());
}

// The last argument names the cases, as in ".../Reopened" instead of ".../2". Such names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Store, StoreTypesTest, ::testing::Values(Backing::Memory, Backing::File, Backing::Reopened),
                         [](const auto& info) { return std::string(backingName(info.param)); });

// One key goes from int to string to float. The old type has to vanish with the old value, in
// memory and after a reopen alike.
TEST_F(StoreTest, WritingAnotherTypeReplacesValueAndTypeInTheFile) {
    ASSERT_TRUE(StoredSettings::open(storePath()));
    StoredSettings::setInt("car.paint", 3);
    StoredSettings::setString("car.paint", "crimson");
    EXPECT_EQ(StoredSettings::getInt("car.paint", -1), -1);
    EXPECT_EQ(StoredSettings::describe("car.paint"), "string crimson");
    reopen();
    EXPECT_EQ(StoredSettings::describe("car.paint"), "string crimson");
    EXPECT_EQ(StoredSettings::getInt("car.paint", -1), -1);

    StoredSettings::setFloat("car.paint", 0.25f);
    reopen();
    EXPECT_EQ(StoredSettings::describe("car.paint"), "float 0.25");
    EXPECT_EQ(StoredSettings::getString("car.paint", "none"), "none");
    // A single entry after three writes of different types: changing the type replaces the row and
    // adds no second one.
    EXPECT_EQ(StoredSettings::keys(), std::vector<std::string>{"car.paint"});
}

TEST_F(StoreTest, DeletionsArePersisted) {
    ASSERT_TRUE(StoredSettings::open(storePath()));
    StoredSettings::setInt("a", 1);
    StoredSettings::setString("b", "two");
    StoredSettings::setFloat("c", 3.0f);
    StoredSettings::deleteKey("b");
    StoredSettings::deleteKey("not.there"); // harmless
    EXPECT_FALSE(StoredSettings::hasKey("b"));
    reopen();
    // The reopen comes first, so a deletion made in memory alone would bring "b" back here.
    EXPECT_EQ(StoredSettings::keys(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(StoredSettings::getString("b", "gone"), "gone");

    StoredSettings::deleteAll();
    EXPECT_TRUE(StoredSettings::keys().empty());
    reopen();
    EXPECT_TRUE(StoredSettings::keys().empty());

    // The store keeps working after a wipe.
    StoredSettings::setInt("after.wipe", 9);
    reopen();
    EXPECT_EQ(StoredSettings::getInt("after.wipe"), 9);
}

// Written out of order and without a file, so the order comes from the store itself. Upper case
// sorts before lower case ('B' is 66, 'a' is 97), a prefix before its longer forms, and "slot10"
// before "slot2" because '1' is less than '2'.
TEST_F(StoreTest, KeysAreSortedByteWise) {
    for (const char* key : {"garage.slot2", "B", "garage.slot10", "a", "garage", "a.z"}) StoredSettings::setInt(key, 1);
    EXPECT_EQ(StoredSettings::keys(),
              (std::vector<std::string>{"B", "a", "a.z", "garage", "garage.slot10", "garage.slot2"}));
}

TEST_F(StoreTest, RefusedWritesStoreNothingAndSayWhy) {
    ASSERT_TRUE(StoredSettings::open(storePath()));
    // A good value has to be there first: it shows that the refused NaN leaves the old value alone
    // instead of clearing it.
    StoredSettings::setFloat("audio.volume", 0.75f);
    LogCapture log;
    StoredSettings::setInt("", 1);
    StoredSettings::setFloat("", 1.0f);
    StoredSettings::setString("", "x");
    StoredSettings::deleteKey("");
    // One message for each of the four calls above, the deletion included.
    EXPECT_EQ(log.count("empty key"), 4u);
    StoredSettings::setFloat("audio.volume", std::nanf(""));
    EXPECT_TRUE(log.contains("NaN"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.level, Tolvane::Platform::LogLevel::Warning) << line.text;

    EXPECT_FALSE(StoredSettings::hasKey(""));
    EXPECT_EQ(StoredSettings::getFloat("audio.volume"), 0.75f);
    // The file is checked as well, since a refused write could be missing from memory and still
    // have reached the table.
    reopen();
    EXPECT_EQ(StoredSettings::keys(), std::vector<std::string>{"audio.volume"});
    EXPECT_EQ(StoredSettings::getFloat("audio.volume"), 0.75f);
}

TEST_F(StoreTest, WithoutAFileTheStoreIsMemoryOnly) {
    // Before open: memory only, and open replaces it with what the file holds.
    EXPECT_FALSE(StoredSettings::isOpen());
    EXPECT_EQ(StoredSettings::path(), "");
    StoredSettings::setInt("memory.only", 1);
    EXPECT_EQ(StoredSettings::getInt("memory.only"), 1);

    ASSERT_TRUE(StoredSettings::open(storePath()));
    EXPECT_TRUE(StoredSettings::isOpen());
    EXPECT_EQ(StoredSettings::path(), storePath());
    EXPECT_FALSE(StoredSettings::hasKey("memory.only"));
    StoredSettings::setInt("in.file", 2);

    // After close: empty, memory only, and nothing written then reaches the file.
    StoredSettings::close();
    EXPECT_FALSE(StoredSettings::isOpen());
    EXPECT_EQ(StoredSettings::path(), "");
    EXPECT_TRUE(StoredSettings::keys().empty());
    StoredSettings::setInt("after.close", 3);
    // With the store closed, a wipe must not touch the file that was open before: "in.file" is
    // still listed at the end.
    StoredSettings::deleteAll();
    StoredSettings::setInt("after.close", 4);
    EXPECT_EQ(StoredSettings::getInt("after.close"), 4);

    ASSERT_TRUE(StoredSettings::open(storePath()));
    EXPECT_EQ(StoredSettings::keys(), std::vector<std::string>{"in.file"});
}

TEST_F(StoreTest, OpeningAnotherFileSwitchesStores) {
    ASSERT_TRUE(StoredSettings::open(dir.file("first.db")));
    StoredSettings::setString("which", "first");
    ASSERT_TRUE(StoredSettings::open(dir.file("nested/folder/second.db"))); // closes the first, creates folders
    EXPECT_FALSE(StoredSettings::hasKey("which"));
    StoredSettings::setString("which", "second");
    // Going back to the first file shows that the second write of "which" went to the second file
    // alone.
    ASSERT_TRUE(StoredSettings::open(dir.file("first.db")));
    EXPECT_EQ(StoredSettings::getString("which"), "first");
}

// Every write is committed by the time it returns: another connection sees it while
// the store is still open.
TEST_F(StoreTest, EachWriteIsCommittedWhenItReturns) {
    ASSERT_TRUE(StoredSettings::open(storePath()));
    sqlite3* other = nullptr;
    // Opened after the store, because a read-only connection can't create the file or its table.
    ASSERT_EQ(sqlite3_open_v2(storePath().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto rowsFor = [&](const char* key) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, "SELECT type, value FROM settings WHERE key = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
        std::string out;
        // Joins every row found, so a key stored twice would read "1:500;3:lots;" and fail. No row
        // gives an empty text, which is how the deletion is seen.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            out += std::to_string(sqlite3_column_int(stmt, 0)) + ":" +
                   reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) + ";";
        }
        // Needed on each call: sqlite3_close refuses to close a connection that still has
        // statements.
        sqlite3_finalize(stmt);
        return out;
    };
    StoredSettings::setInt("garage.money", 500);
    EXPECT_EQ(rowsFor("garage.money"), "1:500;");
    StoredSettings::setString("garage.money", "lots");
    EXPECT_EQ(rowsFor("garage.money"), "3:lots;");
    StoredSettings::deleteKey("garage.money");
    EXPECT_EQ(rowsFor("garage.money"), "");

    std::string mode;
    sqlite3_stmt* stmt = nullptr;
    // WAL mode is recorded in the database file, so this second connection reports what the store
    // has set. It lets others read while the store writes.
    sqlite3_prepare_v2(other, "PRAGMA journal_mode", -1, &stmt, nullptr);
    // The text belongs to the statement, so it is copied into the string before the finalize.
    if (sqlite3_step(stmt) == SQLITE_ROW) mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    EXPECT_EQ(mode, "wal");
    sqlite3_close(other);
}

// A write the file refuses (here: another process holds the write lock) is logged
// and kept in memory; the store recovers once the lock is gone.
TEST_F(StoreTest, AWriteTheFileRefusesIsLoggedAndKeptInMemory) {
    ASSERT_TRUE(StoredSettings::open(storePath()));
    StoredSettings::setInt("laps", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write. SQLite locks by connection, so one in the same process blocks the store as another
    // program would.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        // The block gives the refused write a capture of its own, so its message can't be found by
        // the check after the recovery.
        LogCapture log;
        StoredSettings::setInt("laps", 2);
        EXPECT_TRUE(log.contains("could not save key \"laps\""));
        EXPECT_EQ(StoredSettings::getInt("laps"), 2);
    }
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    LogCapture log;
    StoredSettings::setInt("laps", 3);
    EXPECT_FALSE(log.contains("could not save"));
    // Memory held 3 in any case; the reopen proves that the write after the rollback reached the
    // file.
    reopen();
    EXPECT_EQ(StoredSettings::getInt("laps"), 3);
}

} // namespace
