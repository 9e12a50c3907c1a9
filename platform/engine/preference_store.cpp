#include "platform/engine/preference_store.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "base/text.h"
#include "platform/engine/debug.h"

namespace engine {

namespace fs = std::filesystem;

namespace detail {

// The statements every operation runs, prepared once per connection.
struct PreferenceStatements {
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;

  PreferenceStatements() = default;
  PreferenceStatements(const PreferenceStatements&) = delete;
  PreferenceStatements& operator=(const PreferenceStatements&) = delete;
  ~PreferenceStatements() {
    for (sqlite3_stmt* s : {get, put, has, remove, removeAll}) sqlite3_finalize(s);
  }

  int Prepare(sqlite3* db) {
    const struct {
      sqlite3_stmt** target;
      const char* sql;
    } all[] = {
        {&get, "SELECT kind, value FROM PlayerPrefs WHERE name = ?1"},
        {&put,
         "INSERT INTO PlayerPrefs (name, kind, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT (name) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&has, "SELECT 1 FROM PlayerPrefs WHERE name = ?1"},
        {&remove, "DELETE FROM PlayerPrefs WHERE name = ?1"},
        {&removeAll, "DELETE FROM PlayerPrefs"},
    };
    for (const auto& one : all) {
      int rc = sqlite3_prepare_v3(db, one.sql, -1, SQLITE_PREPARE_PERSISTENT, one.target, nullptr);
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }
};

}  // namespace detail

namespace {

// One row per key. The value column has no declared type, so SQLite keeps the storage class
// that was bound; `kind` records the type the caller set, which is what a Get checks.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS PlayerPrefs ("
    "name TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Another connection (a second store on the same file) may hold the write lock briefly.
constexpr int kBusyTimeoutMs = 2000;

struct Failure {
  int code = SQLITE_ERROR;
  std::string message;
};

struct Connection {
  sqlite3* db = nullptr;
  std::unique_ptr<detail::PreferenceStatements> statements;
  std::string journalMode;  // what "PRAGMA journal_mode = WAL" answered ("wal" when it took)
};

bool IsDamage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Built up in place: GCC 12 at -O3 reports a false -Wrestrict for "'" + std::string.
std::string Quote(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

// Binds text so that an empty view is an empty text: a null data pointer would bind NULL.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Leaves a statement ready for its next use when the current use ends.
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

// Runs a statement that answers one row of text (a pragma) and keeps that text in `out`.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
  }
  int finalizeRc = sqlite3_finalize(statement);
  if (rc == SQLITE_ROW) return SQLITE_OK;
  return finalizeRc != SQLITE_OK ? finalizeRc : rc;
}

// Opens `location` (a file, or ":memory:") and checks that it is a sound preference store.
// On failure nothing stays open and the reason is returned.
std::optional<Failure> TryOpen(const std::string& location, bool persistent, Connection& out) {
  Connection c;
  auto fail = [&](int rc, std::string message = {}) {
    if (message.empty()) {
      message = c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc);
      // "unable to open database file" says little without the system's reason.
      if (int os = c.db ? sqlite3_system_errno(c.db) : 0; os != 0)
        message += ": " + std::system_category().message(os);
    }
    c.statements.reset();
    sqlite3_close_v2(c.db);
    return std::optional<Failure>(Failure{rc, std::move(message)});
  };

  int rc = sqlite3_open_v2(location.c_str(), &c.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(c.db, 1);
  if (persistent) {
    // SQLite quietly opens a write-protected file read-only; every Set would then fail.
    if (sqlite3_db_readonly(c.db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
    // journal_mode is the first statement that reads the file, so a file that is not a
    // database fails here with SQLITE_NOTADB. It answers the mode it left the database in:
    // a file system that cannot host a write-ahead log keeps the rollback journal.
    rc = QueryText(c.db, "PRAGMA journal_mode = WAL", c.journalMode);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_exec(c.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // A readable header does not mean readable pages; the store is small, so check it all
    // now rather than fail on some later Get.
    std::string verdict;
    rc = QueryText(c.db, "PRAGMA quick_check", verdict);
    if (rc != SQLITE_OK) return fail(rc);
    if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + verdict);
  }
  rc = sqlite3_exec(c.db, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  c.statements = std::make_unique<detail::PreferenceStatements>();
  rc = c.statements->Prepare(c.db);
  if (rc != SQLITE_OK) return fail(rc);
  out = std::move(c);
  return std::nullopt;
}

// Moves a damaged database and its journals out of the way; returns an error text on
// failure. The journals keep SQLite's "<db>-wal" naming, so the set-aside copy opens as it
// was for whoever wants to look at it.
// Damaged stores are kept for whoever wants to rescue them, every one: the first set-aside
// copy is "<file>.corrupt", later ones "<file>.corrupt.2", ".3" and on, never overwritten.
constexpr int kMaxSetAsideCopies = 1000;

std::optional<fs::path> FreeSetAsideName(const fs::path& file) {
  std::error_code ec;
  for (int n = 1; n <= kMaxSetAsideCopies; ++n) {
    fs::path aside = WithSuffix(file, n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n));
    if (!fs::exists(fs::symlink_status(aside, ec))) return aside;
  }
  return std::nullopt;
}

std::optional<std::string> MoveAside(const fs::path& file, const fs::path& aside) {
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) return ec.message();
  for (std::string_view journal : {"-wal", "-journal"}) {
    fs::path from = WithSuffix(file, journal);
    fs::path to = WithSuffix(aside, journal);
    if (fs::exists(from, ec)) {
      fs::rename(from, to, ec);
      // The new store must not replay the damaged store's log.
      if (ec) fs::remove(from, ec);
    } else {
      // Nor may an older set-aside copy pick up a log that is not its own.
      fs::remove(to, ec);
    }
  }
  fs::remove(WithSuffix(file, "-shm"), ec);
  return std::nullopt;
}

// A store that runs without its write-ahead log still keeps every change (FULL syncs the
// rollback journal too), but the developer should know where that happens.
void WarnIfWithoutLog(const Connection& c, const fs::path& file) {
  if (c.journalMode == "wal") return;
  Debug::LogWarning("PlayerPrefs: the preference store " + Quote(file) +
                    " cannot use a write-ahead log here and keeps a rollback journal (journal mode '" +
                    c.journalMode + "'); every change is still durable, but each one costs more");
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& file) {
  Connection c;
  std::optional<Failure> failure = TryOpen(file.string(), true, c);
  if (!failure) {
    WarnIfWithoutLog(c, file);
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(c.db, std::move(c.statements), file));
  }

  if (IsDamage(failure->code)) {
    const std::optional<fs::path> free = FreeSetAsideName(file);
    const fs::path aside = free.value_or(fs::path());
    if (!free) {
      failure->message += "; moving it aside failed: " + std::to_string(kMaxSetAsideCopies) +
                          " damaged copies are kept beside it already";
    } else if (std::optional<std::string> moveError = MoveAside(file, aside)) {
      failure->message += "; moving it aside failed: " + *moveError;
    } else if (std::optional<Failure> again = TryOpen(file.string(), true, c)) {
      failure = again;
    } else {
      Debug::LogError("PlayerPrefs: the preference store " + Quote(file) + " is damaged (" + failure->message +
                      "); it was moved to " + Quote(aside) + " and an empty store was started in its place");
      WarnIfWithoutLog(c, file);
      return std::unique_ptr<PreferenceStore>(new PreferenceStore(c.db, std::move(c.statements), file));
    }
  }

  Debug::LogError("PlayerPrefs: could not open the preference store " + Quote(file) + " (" + failure->message +
                  "); preferences are kept in memory and will be lost when the application ends");
  return OpenInMemory();
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
  Connection c;
  // Only running out of memory can make this fail, and then there is nothing to fall back to.
  if (TryOpen(":memory:", false, c)) throw std::bad_alloc();
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(c.db, std::move(c.statements), {}));
}

PreferenceStore::PreferenceStore(sqlite3* db, std::unique_ptr<Statements> statements, fs::path file)
    : db_(db), statements_(std::move(statements)), file_(std::move(file)) {}

PreferenceStore::~PreferenceStore() {
  statements_.reset();
  // The last connection to close checkpoints the log into the database and removes it.
  sqlite3_close_v2(db_);
}

bool PreferenceStore::Change(sqlite3_stmt* statement, std::unique_lock<std::mutex>& lock, std::string what) {
  std::string error;
  {
    ResetOnExit reset{statement};
    if (sqlite3_step(statement) == SQLITE_DONE) return true;
    error = sqlite3_errmsg(db_);
  }
  lock.unlock();  // a log listener may well use the preferences itself
  std::string message = "PlayerPrefs: could not " + what;
  if (!file_.empty()) message += " in " + Quote(file_);
  Debug::LogError(message + ": " + error);
  return false;
}

bool PreferenceStore::SetInt(std::string_view key, int value) {
  std::unique_lock lock(mutex_);
  sqlite3_stmt* s = statements_->put;
  BindText(s, 1, key);
  sqlite3_bind_int(s, 2, static_cast<int>(Kind::Int));
  sqlite3_bind_int64(s, 3, value);
  return Change(s, lock, "save the key '" + std::string(key) + "'");
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
  std::unique_lock lock(mutex_);
  sqlite3_stmt* s = statements_->put;
  BindText(s, 1, key);
  sqlite3_bind_int(s, 2, static_cast<int>(Kind::Float));
  // SQLite stores a NaN as NULL; GetFloat reads NULL back as NaN. Widening to double is
  // exact, so the float comes back bit for bit otherwise.
  sqlite3_bind_double(s, 3, static_cast<double>(value));
  return Change(s, lock, "save the key '" + std::string(key) + "'");
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
  std::unique_lock lock(mutex_);
  sqlite3_stmt* s = statements_->put;
  BindText(s, 1, key);
  sqlite3_bind_int(s, 2, static_cast<int>(Kind::String));
  BindText(s, 3, value);
  return Change(s, lock, "save the key '" + std::string(key) + "'");
}

bool PreferenceStore::DeleteKey(std::string_view key) {
  std::unique_lock lock(mutex_);
  sqlite3_stmt* s = statements_->remove;
  BindText(s, 1, key);
  return Change(s, lock, "delete the key '" + std::string(key) + "'");
}

bool PreferenceStore::DeleteAll() {
  std::unique_lock lock(mutex_);
  return Change(statements_->removeAll, lock, "delete all keys");
}

template <class Read>
bool PreferenceStore::Find(std::string_view key, Kind kind, Read&& read) const {
  std::unique_lock lock(mutex_);
  sqlite3_stmt* s = statements_->get;
  std::string error;
  {
    ResetOnExit reset{s};
    BindText(s, 1, key);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return sqlite3_column_int(s, 0) == static_cast<int>(kind) && read(s);
    if (rc == SQLITE_DONE) return false;
    error = sqlite3_errmsg(db_);
  }
  lock.unlock();
  Debug::LogError("PlayerPrefs: could not read the key '" + std::string(key) + "'" +
                  (file_.empty() ? std::string() : " in " + Quote(file_)) + ": " + error);
  return false;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  int result = defaultValue;
  Find(key, Kind::Int, [&](sqlite3_stmt* s) {
    sqlite3_int64 v = sqlite3_column_int64(s, 1);
    // Only a file edited by hand can hold more than an int; treat that as a foreign value.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    result = static_cast<int>(v);
    return true;
  });
  return result;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  float result = defaultValue;
  Find(key, Kind::Float, [&](sqlite3_stmt* s) {
    result = sqlite3_column_type(s, 1) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                      : static_cast<float>(sqlite3_column_double(s, 1));
    return true;
  });
  return result;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::string result;
  bool found = Find(key, Kind::String, [&](sqlite3_stmt* s) {
    const unsigned char* text = sqlite3_column_text(s, 1);
    int size = sqlite3_column_bytes(s, 1);
    if (text) result.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    return true;
  });
  return found ? result : std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  std::unique_lock lock(mutex_);
  sqlite3_stmt* s = statements_->has;
  ResetOnExit reset{s};
  BindText(s, 1, key);
  return sqlite3_step(s) == SQLITE_ROW;
}

std::vector<PreferenceStore::Entry> PreferenceStore::Entries() const {
  std::vector<Entry> entries;
  std::unique_lock lock(mutex_);
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT name, kind, value FROM PlayerPrefs ORDER BY name", -1, &s, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    Entry entry;
    const unsigned char* name = sqlite3_column_text(s, 0);
    if (name != nullptr) entry.key.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    switch (sqlite3_column_int(s, 1)) {
      case static_cast<int>(Kind::Int):
        entry.kind = ValueKind::Int;
        entry.text = std::to_string(sqlite3_column_int64(s, 2));
        break;
      case static_cast<int>(Kind::Float):
        entry.kind = ValueKind::Float;
        entry.text = sqlite3_column_type(s, 2) == SQLITE_NULL
                         ? base::ToText(std::numeric_limits<float>::quiet_NaN())
                         : base::ToText(static_cast<float>(sqlite3_column_double(s, 2)));
        break;
      default: {
        entry.kind = ValueKind::String;
        const unsigned char* text = sqlite3_column_text(s, 2);
        if (text != nullptr) entry.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
        break;
      }
    }
    entries.push_back(std::move(entry));
  }
  const std::string error = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
  sqlite3_finalize(s);
  lock.unlock();
  if (!error.empty())
    Debug::LogError("PlayerPrefs: could not list the keys" + (file_.empty() ? std::string() : " in " + Quote(file_)) + ": " +
                    error);
  return entries;
}

}  // namespace engine
