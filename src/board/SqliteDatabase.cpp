// SQLite: one connection, one transaction at a time. A board on one machine writes a few runs a
// second; reads take microseconds, so a mutex is all the concurrency it needs.

#include <sqlite3.h>

#include <charconv>
#include <mutex>
#include <unordered_map>

#include "board/Database.h"

namespace lumora::board {

namespace {

/// "$1" placeholders as SQLite spells numbered ones ("?1").
std::string sqliteSpelling(const std::string& sql) {
  std::string out = sql;
  // Writing the bound as i + 1 < size, not i < size - 1, keeps an empty string from wrapping the
  // unsigned size.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    // Only the dollar sign changes, so "$12" becomes "?12" with its number intact. Quotes are not
    // tracked: a "$5" inside a quoted literal is rewritten too.
    if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
  }
  return out;
}

// to_chars without a precision writes the shortest text that reads back as the same double, 0.1 as
// "0.1". That is at most 24 characters, so the buffer cannot run out.
std::string doubleText(double d) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Sql is a private base, so callers reach query() only through the reference transaction() hands
// to its work, with the mutex held and a transaction open.
class SqliteDb final : public Database, private Sql {
 public:
  explicit SqliteDb(const std::string& path) {
    // NOMUTEX turns off SQLite's own locking of the connection; mutex_ takes its place.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open usually still leaves a handle that holds the message, so the text is copied
      // before the close. The handle is null only when it could not be allocated.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DatabaseError{"sqlite:" + path + ": " + why};
    }
    sqlite3_busy_timeout(db_, 5000);
    // WAL: readers never wait for the writer; NORMAL sync keeps every commit across a crash of
    // the process (a power cut may lose the last commits, never corrupt the file).
    run("PRAGMA journal_mode=WAL");
    run("PRAGMA synchronous=NORMAL");
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // made here at each open.
    run("PRAGMA foreign_keys=ON");
  }
  ~SqliteDb() override {
    // sqlite3_close refuses to close a connection that still has prepared statements, so they go
    // first.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  std::string kind() const override { return "sqlite"; }
  std::string skipLocked() const override { return ""; }

  // The mutex is not recursive: `work` must not call transaction() again. Whatever it throws
  // undoes its writes and reaches the caller.
  void transaction(const std::function<void(Sql&)>& work) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so a read followed by a write cannot fail
    // midway because another connection wrote in between.
    run("BEGIN IMMEDIATE");
    try {
      work(*this);
      run("COMMIT");
    } catch (...) {
      // Not run(), which could throw here and hide the exception being passed on.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

 private:
  void run(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string why = error ? error : "unknown error";
      sqlite3_free(error);
      throw DatabaseError{std::string("sqlite: ") + sql + ": " + why};
    }
  }

  sqlite3_stmt* prepared(const std::string& sql) {
    auto found = cache_.find(sql);
    if (found != cache_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    std::string spelled = sqliteSpelling(sql);
    if (sqlite3_prepare_v2(db_, spelled.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw DatabaseError{std::string("sqlite: ") + sqlite3_errmsg(db_) + " in " + sql};
    }
    // The key is the "$1" spelling callers use. Entries stay until the connection closes, so
    // values belong in params, not in the SQL text.
    cache_.emplace(sql, stmt);
    return stmt;
  }

  Rows query(const std::string& sql, const std::vector<Value>& params) override {
    sqlite3_stmt* stmt = prepared(sql);
    sqlite3_reset(stmt);
    // A reset keeps the old bindings; without this, a parameter not given now would take the last
    // call's value.
    sqlite3_clear_bindings(stmt);
    for (std::size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i + 1), params[i]);
    Rows rows;
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        std::string why = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        std::string message = "sqlite: " + why;
        message += " in ";
        message += sql;
        throw DatabaseError{message};
      }
      Row row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) row.push_back(column(stmt, c));
      rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return rows;
  }

  static void bind(sqlite3_stmt* stmt, int at, const Value& v) {
    if (std::holds_alternative<std::int64_t>(v)) {
      sqlite3_bind_int64(stmt, at, std::get<std::int64_t>(v));
    } else if (std::holds_alternative<double>(v)) {
      sqlite3_bind_double(stmt, at, std::get<double>(v));
    } else if (std::holds_alternative<std::string>(v)) {
      const auto& s = std::get<std::string>(v);
      // TRANSIENT makes SQLite copy the bytes, and the explicit size keeps any zero bytes within
      // them.
      sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    } else if (std::holds_alternative<Blob>(v)) {
      const auto& b = std::get<Blob>(v).bytes;
      sqlite3_bind_blob(stmt, at, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, at);
    }
  }

  static std::optional<std::string> column(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_NULL:
        return std::nullopt;
      case SQLITE_FLOAT:
        return doubleText(sqlite3_column_double(stmt, c));  // exactly, where the text form rounds
      case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
      }
      default: {
        // Integers come through here as well, 42 as "42". The text call converts the value, so the
        // byte count is asked for after it.
        const unsigned char* p = sqlite3_column_text(stmt, c);
        return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
      }
    }
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) { return std::make_unique<SqliteDb>(path); }

}  // namespace lumora::board
