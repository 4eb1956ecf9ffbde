#pragma once
// The stored settings: everything the player owns and has chosen, kept under text
// keys as int32, float32 or string values in an SQLite file.
//
// - Until open() is called (and again after close()) the store lives in memory
//   only: reads and writes work, nothing reaches a file.
// - Every write is committed to the file before it returns, one key at a time;
//   the writes made while a Batch lives are committed together when the last Batch
//   ends (one change of several keys costs one commit, and a kill keeps all or none).
//   The file runs in WAL journal mode with synchronous=NORMAL, so a write that has
//   returned survives the process being killed at any moment.
// - Reads are served from an in-memory copy loaded at open(); a cached read of an
//   int or float does not allocate.
// - A key holds one value of one type. Reading it as another type gives the
//   default; writing it with another type replaces value and type.
// - An empty key is refused with a warning; so is a NaN float (SQLite cannot keep
//   one). Keys and values are bound as statement parameters, so any text is safe.
// - A store file that is not a database, fails its integrity check or has another
//   schema is moved aside to "<path>.corrupt-<YYYYMMDD-HHMMSS>" (with its -wal and
//   -shm files, bytes untouched) and a fresh store is started. A folder at the path,
//   a location that cannot be written, or a store held locked by another process is
//   never moved: the store then runs in memory only. A write-protected store, a
//   store in a place that takes no writes (a read-only file system) and a store whose
//   -wal or -shm cannot be opened are left as they are and loaded read-only; the
//   store then runs in memory (its changes are not saved). Each case logs an error.
// - A row that cannot be read as its type (an int or a float beyond its range, a
//   value of another kind, an unknown type code) is skipped with a warning.
//
// Threads: the game uses the store from its main thread only. There is no locking;
// calling it from two threads at once is a data race.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tolvane::Platform {

class StoredSettings {
public:
    // Opens (or creates) the store file; a store already open is closed first. The
    // in-memory values are replaced by the file's. Missing parent folders are
    // created. Returns true when the store is backed by a file.
    static bool open(const std::string& path);
    // Closes the file; the store is then in memory and empty. Call it at shutdown
    // (it folds the write-ahead log back into the file); nothing is lost without it.
    static void close();
    // True while the store is backed by a file.
    static bool isOpen();
    // The file backing the store; empty while it is in memory only.
    static const std::string& path();

    static int getInt(std::string_view key, int defaultValue = 0);
    static float getFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string getString(std::string_view key, std::string_view defaultValue = "");
    static void setInt(std::string_view key, int value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    // Every key, sorted; for debugging and scenarios.
    static std::vector<std::string> keys();
    // The stored value as text with its type: "int 75000", "float 0.5",
    // "string Vudiz"; empty when the key is absent.
    static std::optional<std::string> describe(std::string_view key);

    // Groups the writes made while it lives into one commit, made when the outermost
    // Batch ends (or the store closes). Reads see every write at once, as always. A
    // commit that fails is logged and rolled back; the values stay in memory.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};

} // namespace Tolvane::Platform
