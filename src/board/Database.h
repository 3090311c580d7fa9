#pragma once
// The board's storage, behind one small interface so that every query is written once: SQLite for
// a board on one machine, PostgreSQL for many board processes sharing one database. Queries use
// PostgreSQL's placeholders ($1, $2, ...); values only ever travel as bound parameters.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace lumora::board {

/// A failure of the database itself (gone, full, a broken connection): the request is answered
/// 503 and the verifier tries again later. Never a fault in what a client sent.
struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Bytes stored as a BLOB / bytea, as opposed to text.
struct Blob {
  std::string bytes;
};

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;
/// A row's columns as text (numbers as their decimal text, blobs as their bytes); nullopt for NULL.
using Row = std::vector<std::optional<std::string>>;
using Rows = std::vector<Row>;

/// One connection inside a transaction.
class Sql {
 public:
  virtual ~Sql() = default;
  virtual Rows query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  /// "sqlite" or "postgresql".
  virtual std::string kind() const = 0;
  /// Runs `work` in one transaction, committed when it returns and rolled back when it throws.
  virtual void transaction(const std::function<void(Sql&)>& work) = 0;
  /// The clause that makes a queue's SELECT skip rows another process is taking ("" where one
  /// process writes at a time).
  virtual std::string skipLocked() const = 0;
};

/// Opens `url`: "sqlite:PATH" or "postgresql://..." (libpq's URI). `connections` bounds how
/// many connections a PostgreSQL board keeps. Throws DatabaseError.
std::unique_ptr<Database> openDatabase(const std::string& url, int connections);

std::unique_ptr<Database> openSqlite(const std::string& path);
std::unique_ptr<Database> openPostgres(const std::string& url, int connections);

}  // namespace lumora::board
