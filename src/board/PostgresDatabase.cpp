// PostgreSQL through libpq: a pool of connections, one transaction on each at a time. A broken
// connection (the server restarted) is reset on its next use, so the board carries on once the
// database is back; the transaction that met the break fails with DatabaseError.

#include <libpq-fe.h>

#include <charconv>
#include <condition_variable>
#include <mutex>

#include "board/Database.h"

namespace lumora::board {

namespace {

constexpr Oid kByteaOid = 17;

// The shortest decimal text that reads back as the same double, whatever the locale; 32 characters
// hold the longest one.
std::string doubleText(double d) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

/// bytea's text form, "\x" and two hex digits a byte.
std::string unhex(const char* p, std::size_t n) {
  std::string out;
  // Text without the "\x" prefix is returned unchanged.
  if (n < 2 || p[0] != '\\' || p[1] != 'x') return std::string(p, n);
  // Setting bit 0x20 folds 'A' to 'a', so either case works: the digits "4a" give 4 * 16 + 10 =
  // 74, 'J'.
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  out.reserve((n - 2) / 2);
  for (std::size_t i = 2; i + 1 < n; i += 2) out.push_back(static_cast<char>(digit(p[i]) * 16 + digit(p[i + 1])));
  return out;
}

// One libpq connection, owned through conn_. A failed reconnect leaves conn_ null, so ensure() has
// to succeed before the next query.
class Connection final : public Sql {
 public:
  explicit Connection(const std::string& url) : url_(url) { connect(); }
  ~Connection() override { PQfinish(conn_); }

  void connect() {
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(url_.c_str());
    // PQconnectdb normally returns an object even on failure, so its message is copied before
    // PQfinish frees it. Nulling conn_ keeps the destructor and the next connect() from freeing it
    // again.
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw DatabaseError{"postgresql: " + why};
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);  // "already exists, skipping" and the like
  }
  /// A connection lost since its last use is made again.
  void ensure() {
    // PQstatus reports what the client has noticed and does not ask the server. A connection the
    // server closed is therefore found out by the command that fails on it, and remade for the
    // next transaction that takes it.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) connect();
  }

  void command(const char* sql) { query(sql, {}); }

  Rows query(const std::string& sql, const std::vector<Value>& params) override {
    // texts owns the parameter bytes and gets its full size up front: values points into its
    // strings, which must stay put until PQexecParams returns.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size()), formats(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (std::holds_alternative<std::nullptr_t>(v)) {
        values[i] = nullptr;
        continue;
      }
      if (std::holds_alternative<std::int64_t>(v)) texts[i] = std::to_string(std::get<std::int64_t>(v));
      if (std::holds_alternative<double>(v)) texts[i] = doubleText(std::get<double>(v));
      if (std::holds_alternative<std::string>(v)) texts[i] = std::get<std::string>(v);
      if (std::holds_alternative<Blob>(v)) {
        texts[i] = std::get<Blob>(v).bytes;
        formats[i] = 1;  // binary: the bytes as they are
      }
      values[i] = texts[i].data();
      lengths[i] = static_cast<int>(texts[i].size());
    }
    // No parameter types are given, so the server infers them from the query. The final 0 asks for
    // results as text, the form Row promises, which is why bytea columns go through unhex.
    PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                 lengths.data(), formats.data(), 0);
    ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      std::string why = res ? PQresultErrorMessage(res) : "";
      if (why.empty()) why = PQerrorMessage(conn_);  // the connection itself broke
      while (!why.empty() && why.back() == '\n') why.pop_back();
      PQclear(res);
      throw DatabaseError{"postgresql: " + why};
    }
    Rows rows;
    int n = PQntuples(res), m = PQnfields(res);
    for (int r = 0; r < n; ++r) {
      Row row;
      for (int c = 0; c < m; ++c) {
        if (PQgetisnull(res, r, c)) {
          row.emplace_back();
          continue;
        }
        const char* p = PQgetvalue(res, r, c);
        auto len = static_cast<std::size_t>(PQgetlength(res, r, c));
        row.emplace_back(PQftype(res, c) == kByteaOid ? unhex(p, len) : std::string(p, len));
      }
      rows.push_back(std::move(row));
    }
    PQclear(res);
    return rows;
  }

 private:
  std::string url_;
  PGconn* conn_ = nullptr;
};

// A pool of at most most_ connections. made_ counts those in free_, those lent to a transaction
// and those being opened.
class PostgresDb final : public Database {
 public:
  PostgresDb(const std::string& url, int connections) : url_(url), most_(connections < 1 ? 1 : connections) {
    free_.push_back(std::make_unique<Connection>(url_));  // fails at start when the database is unreachable
    made_ = 1;
  }

  std::string kind() const override { return "postgresql"; }
  std::string skipLocked() const override { return " FOR UPDATE SKIP LOCKED"; }

  void transaction(const std::function<void(Sql&)>& work) override {
    std::unique_ptr<Connection> c = take();
    try {
      c->ensure();
      // BEGIN stands outside the inner try: if it fails, there is no transaction to roll back.
      c->command("BEGIN");
      try {
        work(*c);
        c->command("COMMIT");
      } catch (...) {
        try {
          // A ROLLBACK that fails, as on a broken connection, is ignored so that the caller sees
          // the first exception.
          c->command("ROLLBACK");
        } catch (const DatabaseError&) {
        }
        throw;
      }
    } catch (...) {
      // Even a broken connection goes back: its place stays counted in made_, and the next
      // ensure() repairs it.
      give(std::move(c));
      throw;
    }
    give(std::move(c));
  }

 private:
  std::unique_ptr<Connection> take() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!free_.empty()) {
        auto c = std::move(free_.back());
        free_.pop_back();
        return c;
      }
      if (made_ < most_) {
        // The place is claimed before the lock is released, so other threads cannot exceed most_
        // while this one connects, and they can use the pool meanwhile. A failed attempt gives the
        // place back.
        ++made_;
        lock.unlock();
        try {
          return std::make_unique<Connection>(url_);
        } catch (...) {
          std::lock_guard again(mutex_);
          --made_;
          throw;
        }
      }
      returned_.wait(lock);
    }
  }
  void give(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(c));
    returned_.notify_one();
  }

  std::string url_;
  int most_;
  int made_ = 0;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> free_;
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& url, int connections) {
  return std::make_unique<PostgresDb>(url, connections);
}

}  // namespace lumora::board
