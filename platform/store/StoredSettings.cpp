#include "platform/store/StoredSettings.h"

#include "platform/base/Log.h"

#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <variant>

namespace Tolvane::Platform {

namespace {

namespace fs = std::filesystem;

// The type codes kept in the file's "type" column.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;

// Marks a file as this game's settings store ("TOLV"), and the layout it holds.
constexpr int kApplicationId = 0x544F4C56;
constexpr int kSchemaVersion = 1;

// How long a write or the open waits for another process holding the file.
constexpr int kBusyTimeoutMs = 250;

constexpr const char* kCreateSchema =
    "CREATE TABLE settings("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type INTEGER NOT NULL, "
    "value) WITHOUT ROWID";

using Value = std::variant<int, float, std::string>; // index + 1 is the type code

struct State {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::string path;
    std::map<std::string, Value, std::less<>> values;
    int batches = 0;            // Batch objects alive
    bool inTransaction = false; // a batch's transaction is open on db
};

State& state() {
    static State* s = new State(); // never destroyed: usable from any static teardown
    return *s;
}

// Why a file could not serve as the store.
enum class Trouble {
    Corrupt,     // not a database, damaged, another schema, or unreadable: moved aside
    Unavailable, // busy, locked, out of space, nowhere to create it: left alone
    ReadOnly,    // a good file where nothing can be written (a read-only file system)
    Companion,   // a good file whose -wal or -shm cannot be opened: left alone
};

struct Failure {
    Trouble trouble;
    std::string reason;
};

// An open, checked connection with its statements and the values it holds.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::map<std::string, Value, std::less<>> values;
    bool readOnly = false;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { release(); }

    void release() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        sqlite3_finalize(removeAll);
        upsert = remove = removeAll = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
    }
};

std::string inQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Why a -wal or -shm file beside the store cannot be opened; empty when both can.
std::optional<std::string> companionTrouble(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string companion = path + suffix;
        std::error_code ec;
        const auto status = fs::symlink_status(companion, ec);
        if (!fs::exists(status)) continue;
        if (!fs::is_regular_file(fs::status(companion, ec))) return "its companion " + companion + " is not a file";
        int fd = ::open(companion.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno != EROFS) return "its companion " + companion + " cannot be opened: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
    }
    return std::nullopt;
}

// True when the store file and its folder can take writes (a new -wal and -shm).
bool writableLocation(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) parent = ".";
    return ::access(parent.c_str(), W_OK) == 0 && ::access(path.c_str(), W_OK) == 0;
}

Failure failureFrom(sqlite3* db, int rc, std::string_view what, const std::string& path) {
    std::string reason(what);
    reason += ": ";
    reason += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR) && isRegularFile(path)) {
        // The file itself opened: what failed is beside it, or the place it is in.
        if (auto why = companionTrouble(path)) return {Trouble::Companion, *why};
        if (!writableLocation(path)) return {Trouble::ReadOnly, reason};
    }
    switch (primary) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return {Trouble::Corrupt, reason};
    case SQLITE_CANTOPEN:
        // A file that is there but cannot be opened is set aside like a damaged one;
        // a path where nothing can be created is just unavailable.
        return {isRegularFile(path) ? Trouble::Corrupt : Trouble::Unavailable, reason};
    default:
        return {Trouble::Unavailable, reason};
    }
}

// Runs SQL that returns no rows the caller needs.
std::optional<Failure> exec(sqlite3* db, const char* sql, std::string_view what, const std::string& path) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failureFrom(db, rc, what, path);
    return std::nullopt;
}

// Runs a statement that yields one row of one column; hands its text to `out`.
std::optional<Failure> queryText(sqlite3* db, const char* sql, std::string& out, std::string_view what,
                                 const std::string& path) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failureFrom(db, rc, what, path);
    rc = sqlite3_step(stmt);
    std::optional<Failure> failure;
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        out.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    } else if (rc == SQLITE_DONE) {
        out.clear();
    } else {
        failure = failureFrom(db, rc, what, path);
    }
    sqlite3_finalize(stmt);
    return failure;
}

std::optional<Failure> queryInt(sqlite3* db, const char* sql, long long& out, std::string_view what,
                                const std::string& path) {
    std::string text;
    if (auto failure = queryText(db, sql, text, what, path)) return failure;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return std::nullopt;
}

// Checks the file's header and layout. Sets `fresh` when the file is an empty
// database that still needs the schema.
std::optional<Failure> checkSchema(sqlite3* db, const std::string& path, bool& fresh) {
    long long applicationId = 0, version = 0, objects = 0;
    if (auto f = queryInt(db, "PRAGMA application_id", applicationId, "reading the header", path)) return f;
    if (auto f = queryInt(db, "PRAGMA user_version", version, "reading the header", path)) return f;
    if (auto f = queryInt(db, "SELECT count(*) FROM sqlite_master", objects, "reading the schema", path)) return f;

    // Only a file with nothing in it is taken as new: SQLite also reads a short
    // non-empty file (a store cut off inside its header) as an empty database.
    // A hot journal left by an interrupted creation has been rolled back by now.
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    const bool emptyFile = ec ? !exists(path) : size == 0;
    fresh = applicationId == 0 && version == 0 && objects == 0 && emptyFile;
    if (fresh) return std::nullopt;
    if (applicationId == 0 && version == 0 && objects == 0) {
        return Failure{Trouble::Corrupt, "an SQLite database without the settings table"};
    }
    if (applicationId != kApplicationId) {
        return Failure{Trouble::Corrupt, "an SQLite database of another program, application id " +
                                             std::to_string(applicationId)};
    }
    if (version != kSchemaVersion) {
        return Failure{Trouble::Corrupt, "schema version " + std::to_string(version) + ", this game reads " +
                                             std::to_string(kSchemaVersion)};
    }
    std::string columns;
    if (auto f = queryText(db, "SELECT group_concat(name, ',') FROM pragma_table_info('settings')", columns,
                           "reading the schema", path)) {
        return f;
    }
    if (columns != "key,type,value") {
        return Failure{Trouble::Corrupt, "the settings table has other columns: " +
                                             (columns.empty() ? std::string("none") : columns)};
    }
    return std::nullopt;
}

std::optional<Failure> checkIntegrity(sqlite3* db, const std::string& path) {
    std::string verdict;
    if (auto f = queryText(db, "PRAGMA integrity_check(1)", verdict, "checking integrity", path)) return f;
    if (verdict != "ok") {
        for (char& ch : verdict) {
            if (ch == '\n') ch = ' ';
        }
        return Failure{Trouble::Corrupt, "failed the integrity check: " + verdict};
    }
    return std::nullopt;
}

std::optional<Failure> createSchema(sqlite3* db, const std::string& path) {
    std::string sql = "BEGIN IMMEDIATE; PRAGMA application_id = " + std::to_string(kApplicationId) +
                      "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; " + kCreateSchema +
                      "; COMMIT;";
    if (auto f = exec(db, sql.c_str(), "creating the schema", path)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return f;
    }
    return std::nullopt;
}

std::optional<Failure> prepare(sqlite3* db, const char* sql, sqlite3_stmt*& stmt, const std::string& path) {
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) return failureFrom(db, rc, "preparing statements", path);
    return std::nullopt;
}

std::string_view columnText(sqlite3_stmt* stmt, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

// Reads one row into a value; an explanation when the row is unusable.
std::optional<Value> readValue(sqlite3_stmt* stmt, std::string& why) {
    long long code = sqlite3_column_int64(stmt, 1);
    int kind = sqlite3_column_type(stmt, 2);
    switch (code) {
    case kTypeInt: {
        if (kind != SQLITE_INTEGER) break;
        long long v = sqlite3_column_int64(stmt, 2);
        if (v < INT_MIN || v > INT_MAX) {
            why = "int value " + std::to_string(v) + " is out of range";
            return std::nullopt;
        }
        return Value(std::in_place_index<0>, static_cast<int>(v));
    }
    case kTypeFloat: {
        if (kind != SQLITE_FLOAT && kind != SQLITE_INTEGER) break;
        const double v = sqlite3_column_double(stmt, 2);
        // Infinities convert; a finite value beyond a float's range does not.
        if (std::isnan(v) || (std::isfinite(v) && std::abs(v) > std::numeric_limits<float>::max())) {
            char text[32];
            auto end = std::to_chars(text, text + sizeof text, v).ptr;
            why = "float value " + std::string(text, end) + " is out of range";
            return std::nullopt;
        }
        return Value(std::in_place_index<1>, static_cast<float>(v));
    }
    case kTypeString:
        if (kind != SQLITE_TEXT && kind != SQLITE_BLOB) break;
        return Value(std::in_place_index<2>, std::string(columnText(stmt, 2)));
    default:
        why = "unknown type code " + std::to_string(code);
        return std::nullopt;
    }
    static constexpr const char* kindNames[] = {"an unknown", "an integer", "a real", "a text", "a blob", "a null"};
    why = "type code " + std::to_string(code) + " holds " + kindNames[kind >= 1 && kind <= 5 ? kind : 0] +
          " value";
    return std::nullopt;
}

std::optional<Failure> loadValues(Connection& c, const std::string& path) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(c.db, "SELECT key, type, value FROM settings", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failureFrom(c.db, rc, "reading the settings", path);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string key(columnText(stmt, 0));
        if (key.empty()) {
            Log::warning("Stored settings: skipped a row with an empty key in " + path);
            continue;
        }
        std::string why;
        if (auto value = readValue(stmt, why)) {
            c.values.insert_or_assign(std::move(key), std::move(*value));
        } else {
            Log::warning("Stored settings: skipped key " + inQuotes(key) + " in " + path + ": " + why);
        }
    }
    std::optional<Failure> failure;
    if (rc != SQLITE_DONE) failure = failureFrom(c.db, rc, "reading the settings", path);
    sqlite3_finalize(stmt);
    return failure;
}

// A non-empty file that does not start like an SQLite database is refused before
// SQLite opens it: SQLite would take a -wal file beside it for its own and delete it.
std::optional<Failure> checkHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt; // missing, or not readable: SQLite tells which
    char header[100];
    in.read(header, sizeof header);
    const auto got = static_cast<std::size_t>(in.gcount());
    static constexpr char kMagic[] = "SQLite format 3"; // and its terminating NUL
    if (got == 0) {
        // SQLite drops a log found beside an empty file; keep it for the player instead.
        std::error_code ec;
        if (fs::file_size(path + "-wal", ec) > 0 && !ec) {
            return Failure{Trouble::Corrupt, "an empty file beside a write-ahead log"};
        }
        return std::nullopt;
    }
    if (got < sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return Failure{Trouble::Corrupt, "not an SQLite database"};
    }
    return std::nullopt;
}

// While a file is being checked SQLite must leave it and its log as they are:
// no checkpoint into it and no deleting its -wal file on close.
void guardFiles(sqlite3* db, bool on) {
    int flag = on ? 1 : 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
}

// Opens `path`, checks it and loads it; the connection is ready for writes unless
// the file turned out to be read-only.
std::optional<Failure> openConnection(const std::string& path, Connection& c) {
    if (auto f = checkHeader(path)) return f;
    // SQLite would open a store beside an unusable -shm for reading only and fail
    // every write later: find out now.
    if (isRegularFile(path)) {
        if (auto why = companionTrouble(path)) return Failure{Trouble::Companion, *why};
    }
    int rc = sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return failureFrom(c.db, rc, "opening", path);
    sqlite3_extended_result_codes(c.db, 1);
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
    guardFiles(c.db, true);

    // Only reads until the file is known to be ours: a foreign file is left byte for byte.
    bool fresh = false;
    if (auto f = checkSchema(c.db, path, fresh)) return f;
    if (!fresh) {
        if (auto f = checkIntegrity(c.db, path)) return f;
    }
    c.readOnly = sqlite3_db_readonly(c.db, "main") == 1;
    if (c.readOnly) {
        if (fresh) return Failure{Trouble::Unavailable, "the file is read-only"};
        return loadValues(c, path);
    }
    if (fresh) {
        if (auto f = createSchema(c.db, path)) return f;
    }

    std::string mode;
    if (auto f = queryText(c.db, "PRAGMA journal_mode=WAL", mode, "switching to WAL", path)) return f;
    if (mode != "wal") {
        Log::warning("Stored settings: " + path + " stays in journal mode " + inQuotes(mode) +
                     " (WAL is not available there)");
    }
    if (auto f = exec(c.db, "PRAGMA synchronous=NORMAL", "setting synchronous mode", path)) return f;

    if (auto f = prepare(c.db,
                         "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                         c.upsert, path)) {
        return f;
    }
    if (auto f = prepare(c.db, "DELETE FROM settings WHERE key = ?1", c.remove, path)) return f;
    if (auto f = prepare(c.db, "DELETE FROM settings", c.removeAll, path)) return f;
    if (auto f = loadValues(c, path)) return f;
    guardFiles(c.db, false); // ours: a clean close folds the log back into the file
    return std::nullopt;
}

// A file name as an SQLite URI path: the characters a URI gives a meaning escaped.
std::string uriPath(const std::string& path) {
    std::string out = "file:";
    for (unsigned char ch : path) {
        if (ch == '%' || ch == '?' || ch == '#' || ch < 0x20 || ch >= 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// Reads a store that cannot be opened the usual way (no room for its -shm, or a
// companion that is not usable): as an unchanging file, without its log, touching
// nothing on disk.
std::optional<Failure> openUnchanging(const std::string& path, Connection& c) {
    if (auto f = checkHeader(path)) return f;
    const std::string uri = uriPath(path) + "?immutable=1";
    int rc = sqlite3_open_v2(uri.c_str(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return failureFrom(c.db, rc, "opening read-only", path);
    sqlite3_extended_result_codes(c.db, 1);
    bool fresh = false;
    if (auto f = checkSchema(c.db, path, fresh)) return f;
    if (fresh) return Failure{Trouble::Unavailable, "the file is empty"};
    if (auto f = checkIntegrity(c.db, path)) return f;
    c.readOnly = true;
    return loadValues(c, path);
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Moves the store file and its companions to a name no earlier move has taken.
// Returns the new name of the store file, or nothing with `error` set.
std::optional<std::string> moveAside(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + timestamp();
    std::string aside = base;
    for (int n = 2;; ++n) {
        bool taken = exists(aside);
        for (const char* suffix : kCompanions) taken = taken || exists(aside + suffix);
        if (!taken) break;
        aside = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = "could not move " + path + " aside to " + aside + ": " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kCompanions) {
        const std::string companion = path + suffix;
        if (!exists(companion)) continue;
        fs::rename(companion, aside + suffix, ec);
        if (ec) {
            // A stale write-ahead log would be replayed into the fresh store: stop here.
            error = "moved " + path + " aside to " + aside + " but could not move " + companion + ": " + ec.message();
            return std::nullopt;
        }
    }
    return aside;
}

void adopt(const std::string& path, Connection& c) {
    State& s = state();
    s.db = c.db;
    s.upsert = c.upsert;
    s.remove = c.remove;
    s.removeAll = c.removeAll;
    c.db = nullptr;
    c.upsert = c.remove = c.removeAll = nullptr;
    s.values = std::move(c.values);
    s.path = path;
}

void logWriteFailure(std::string_view what, std::string_view key) {
    State& s = state();
    Log::error("Stored settings: could not save " + std::string(what) + (key.empty() ? "" : " " + inQuotes(key)) +
               " to " + s.path + ": " + sqlite3_errmsg(s.db) + " (kept in memory)");
}

bool refuseEmptyKey(std::string_view key, std::string_view operation) {
    if (!key.empty()) return false;
    Log::warning("Stored settings: refused to " + std::string(operation) + " an empty key");
    return true;
}

void bindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

// Runs a bound write statement to completion; it is left reset and unbound.
bool run(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

void store(std::string_view key, Value value) {
    State& s = state();
    if (s.db) {
        bindKey(s.upsert, key);
        sqlite3_bind_int(s.upsert, 2, static_cast<int>(value.index()) + 1);
        switch (value.index()) {
        case 0: sqlite3_bind_int(s.upsert, 3, std::get<0>(value)); break;
        case 1: sqlite3_bind_double(s.upsert, 3, static_cast<double>(std::get<1>(value))); break;
        default: {
            const std::string& text = std::get<2>(value);
            sqlite3_bind_text(s.upsert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            break;
        }
        }
        if (!run(s.upsert)) logWriteFailure("key", key);
    }
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        it->second = std::move(value);
    } else {
        s.values.emplace(std::string(key), std::move(value));
    }
}

template <std::size_t Index>
const std::variant_alternative_t<Index, Value>* lookup(std::string_view key) {
    const State& s = state();
    auto it = s.values.find(key);
    if (it == s.values.end()) return nullptr;
    return std::get_if<Index>(&it->second);
}

template <typename Number>
std::string numberText(Number value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

bool StoredSettings::open(const std::string& path) {
    close();
    if (path.empty()) {
        Log::error("Stored settings: no store path given; running in memory only");
        return false;
    }

    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        Log::error("Stored settings: " + path + " is " +
                   (fs::is_directory(status) ? "a folder" : "not a regular file") +
                   ", not a store; left it untouched and running in memory only");
        return false;
    }
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::exists(parent, ec)) fs::create_directories(parent, ec);

    auto connection = std::make_unique<Connection>();
    std::optional<Failure> failure = openConnection(path, *connection);
    if (failure && (failure->trouble == Trouble::ReadOnly || failure->trouble == Trouble::Companion)) {
        // A good store that cannot be written here: the player still gets their settings.
        const std::string why = failure->trouble == Trouble::ReadOnly
                                    ? "is in a place that cannot be written (" + failure->reason + ")"
                                    : "cannot be opened for writing: " + failure->reason;
        connection = std::make_unique<Connection>();
        if (auto unreadable = openUnchanging(path, *connection)) {
            Log::error("Stored settings: " + path + " " + why + ", and reading it failed (" + unreadable->reason +
                       "); left it untouched and running in memory only");
            return false;
        }
        std::error_code walEc;
        const bool unreadLog = fs::file_size(path + "-wal", walEc) > 0 && !walEc;
        state().values = std::move(connection->values);
        Log::error("Stored settings: " + path + " " + why + "; loaded " + std::to_string(state().values.size()) +
                   " keys read-only" + (unreadLog ? " without its write-ahead log" : "") +
                   ", left the files untouched; running in memory, changes will not be saved");
        return false;
    }
    if (failure && failure->trouble == Trouble::Corrupt) {
        connection->release(); // the file must be closed before it moves
        std::string error;
        std::optional<std::string> aside = moveAside(path, error);
        if (!aside) {
            Log::error("Stored settings: " + path + " is unusable (" + failure->reason + "); " + error +
                       "; running in memory only");
            return false;
        }
        Log::error("Stored settings: " + path + " is unusable (" + failure->reason + "); moved it aside to " +
                   *aside + " and started a fresh store");
        connection = std::make_unique<Connection>();
        failure = openConnection(path, *connection);
        if (failure) {
            Log::error("Stored settings: could not create a fresh store at " + path + " (" + failure->reason +
                       "); running in memory only");
            return false;
        }
    } else if (failure) {
        Log::error("Stored settings: cannot use " + path + " (" + failure->reason + "); left it untouched and " +
                   "running in memory only");
        return false;
    }

    if (connection->readOnly) {
        state().values = std::move(connection->values);
        Log::error("Stored settings: " + path + " is read-only; loaded " + std::to_string(state().values.size()) +
                   " keys, changes will not be saved");
        return false;
    }
    adopt(path, *connection);
    Log::info("Stored settings: opened " + path + " (" + std::to_string(state().values.size()) + " keys)");
    return true;
}

namespace {

void endBatchTransaction() {
    State& s = state();
    if (!s.inTransaction) return;
    s.inTransaction = false;
    if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        logWriteFailure("a batch of changes", "");
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

} // namespace

StoredSettings::Batch::Batch() {
    State& s = state();
    if (s.batches++ > 0 || !s.db || s.inTransaction) return;
    if (sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        s.inTransaction = true;
    else
        Log::warning(std::string("Stored settings: a batch could not begin (") + sqlite3_errmsg(s.db) +
                     "); its writes are committed one by one");
}

StoredSettings::Batch::~Batch() {
    State& s = state();
    if (--s.batches > 0) return;
    s.batches = 0;
    endBatchTransaction();
}

void StoredSettings::close() {
    State& s = state();
    endBatchTransaction();
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.remove);
    sqlite3_finalize(s.removeAll);
    s.upsert = s.remove = s.removeAll = nullptr;
    if (s.db && sqlite3_close(s.db) != SQLITE_OK) {
        Log::error("Stored settings: closing " + s.path + " failed: " + sqlite3_errmsg(s.db));
        sqlite3_close_v2(s.db);
    }
    s.db = nullptr;
    s.path.clear();
    s.values.clear();
}

bool StoredSettings::isOpen() { return state().db != nullptr; }

const std::string& StoredSettings::path() { return state().path; }

int StoredSettings::getInt(std::string_view key, int defaultValue) {
    const int* value = lookup<0>(key);
    return value ? *value : defaultValue;
}

float StoredSettings::getFloat(std::string_view key, float defaultValue) {
    const float* value = lookup<1>(key);
    return value ? *value : defaultValue;
}

std::string StoredSettings::getString(std::string_view key, std::string_view defaultValue) {
    const std::string* value = lookup<2>(key);
    return value ? *value : std::string(defaultValue);
}

void StoredSettings::setInt(std::string_view key, int value) {
    if (refuseEmptyKey(key, "store")) return;
    store(key, Value(std::in_place_index<0>, value));
}

void StoredSettings::setFloat(std::string_view key, float value) {
    if (refuseEmptyKey(key, "store")) return;
    if (std::isnan(value)) {
        Log::warning("Stored settings: refused to store NaN under " + inQuotes(key));
        return;
    }
    store(key, Value(std::in_place_index<1>, value));
}

void StoredSettings::setString(std::string_view key, std::string_view value) {
    if (refuseEmptyKey(key, "store")) return;
    store(key, Value(std::in_place_index<2>, std::string(value)));
}

bool StoredSettings::hasKey(std::string_view key) {
    const State& s = state();
    return s.values.find(key) != s.values.end();
}

void StoredSettings::deleteKey(std::string_view key) {
    if (refuseEmptyKey(key, "delete")) return;
    State& s = state();
    if (s.db) {
        bindKey(s.remove, key);
        if (!run(s.remove)) logWriteFailure("the deletion of", key);
    }
    auto it = s.values.find(key);
    if (it != s.values.end()) s.values.erase(it);
}

void StoredSettings::deleteAll() {
    State& s = state();
    if (s.db && !run(s.removeAll)) logWriteFailure("the deletion of all keys", "");
    s.values.clear();
}

std::vector<std::string> StoredSettings::keys() {
    std::vector<std::string> out;
    out.reserve(state().values.size());
    for (const auto& entry : state().values) out.push_back(entry.first);
    return out;
}

std::optional<std::string> StoredSettings::describe(std::string_view key) {
    const State& s = state();
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    switch (it->second.index()) {
    case 0: return "int " + numberText(std::get<0>(it->second));
    case 1: return "float " + numberText(std::get<1>(it->second));
    default: return "string " + std::get<2>(it->second);
    }
}

} // namespace Tolvane::Platform
