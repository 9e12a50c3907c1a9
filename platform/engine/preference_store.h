// PreferenceStore: the key-value store behind PlayerPrefs, one SQLite database file.
//
// Values are typed: an int, a float or a string per key. Setting a key replaces its value
// and its type; a Get of the wrong type answers the caller's default, as does a Get of a
// missing key.
//
// Durability. Every Set and Delete is its own committed transaction when it returns: the
// data has been handed to the operating system, so a process that is killed at any later
// instant (SIGKILL, a crash, the system reclaiming the app) loses nothing; the next open
// replays the write-ahead log. The database runs in WAL mode with synchronous=FULL, which
// adds one fsync of the log per commit and so also keeps every returned Set across a power
// loss or an OS crash. synchronous=NORMAL would drop that fsync but could lose the last
// commits on power loss; preferences change a handful of times per session, so the fsync is
// cheap insurance. (In WAL mode the database itself is never corrupted by a power loss in
// either setting.) If the file system cannot host a WAL, SQLite stays in rollback-journal
// mode, which is durable with FULL as well; Open then says so with a warning.
//
// Failure. Open never fails: a damaged file (not a database, or failing the integrity
// check) is moved aside to "<file>.corrupt" (its log to "<file>.corrupt-wal"), or, when
// earlier damage left that name taken, to the first free "<file>.corrupt.2", ".3", ... so
// no set-aside copy is ever lost, and an empty store starts in its place; a location that cannot be opened for reading and writing
// gives an in-memory store for this run. Both are reported through Debug.LogError. Later
// write failures (disk full, I/O errors) are logged and answered with false.
//
// Threads: every member may be called from any thread; one mutex serialises the
// connection and its cached prepared statements.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

namespace detail {
struct PreferenceStatements;
}

class PreferenceStore {
 public:
  // Opens or creates the store in `file`, falling back as described above.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);

  // A store that lives only as long as the object.
  static std::unique_ptr<PreferenceStore> OpenInMemory();

  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Each returns whether the change was committed.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;

  // Every value in the store, by key in byte order, with its type and its text form (whole
  // numbers in decimal, floats in their shortest round-trip form, strings unchanged). For
  // reports and tools; the game asks by key.
  enum class ValueKind { Int, Float, String };
  struct Entry {
    std::string key;
    ValueKind kind = ValueKind::String;
    std::string text;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> Entries() const;

  // False for an in-memory store (asked for, or fallen back to).
  bool IsPersistent() const { return !file_.empty(); }

  // The database file; empty for an in-memory store.
  const std::filesystem::path& File() const { return file_; }

 private:
  enum class Kind : int { Int = 1, Float = 2, String = 3 };
  using Statements = detail::PreferenceStatements;

  PreferenceStore(sqlite3* db, std::unique_ptr<Statements> statements, std::filesystem::path file);

  // Runs a prepared change whose parameters were bound under `lock`; releases the lock,
  // then logs a failure as "could not <what>".
  bool Change(sqlite3_stmt* statement, std::unique_lock<std::mutex>& lock, std::string what);

  // Looks `key` up and hands the row to `read` when it holds a value of `kind`.
  template <class Read>
  bool Find(std::string_view key, Kind kind, Read&& read) const;

  mutable std::mutex mutex_;
  sqlite3* db_;
  std::unique_ptr<Statements> statements_;
  std::filesystem::path file_;
};

}  // namespace engine
