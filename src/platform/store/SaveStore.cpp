#include "platform/store/SaveStore.h"

#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/store/FileUri.h"

namespace lumora {

namespace {

constexpr const char* kFileName = "progress.db";

// A writer that finds the file locked by another program (someone's sqlite3 shell, say) waits
// this long before giving up and retrying on the next write: long enough to ride out a brief
// lock, short enough not to stall a frame noticeably.
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kCreateTable =
    "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, value REAL, bits INTEGER NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO progress (key, value, bits) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value, bits = excluded.bits";

// The file's contents cannot be used as a store. Caught by SaveStore::open, which keeps the file
// aside; every other failure is a StoreError and leaves the file alone, since a locked or
// unreadable file may be perfectly healthy.
struct Damaged {
  std::string why;  // what is wrong with the file, for the log line
};

// The file cannot be reached just now (the disk is full or failing, or another program holds
// it locked); it may well be healthy. Caught by SaveStore::open, which plays on in memory and
// tries again with each write.
struct Unavailable {
  std::string why;  // SQLite's reason, for the log line
};

bool isDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isTransient(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

struct StatementFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool present(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

// The files SQLite keeps beside a database. The log and the rollback journal must travel with
// the damaged file: a fresh database would otherwise replay a stale log, or delete a journal
// that belongs to the damaged copy.
constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};

std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix) {
  return std::filesystem::path(p.string() + std::string(suffix));
}

// Renames file (and its companions) to an unused name, FILE.damaged-YYYYMMDD-HHMMSS[-N], with
// each companion keeping its suffix so that the sqlite3 shell opens the kept copy whole.
std::filesystem::path moveAside(const std::filesystem::path& file) {
  std::string base = file.string() + ".damaged-" + timestamp();
  std::filesystem::path target;
  for (int n = 1;; ++n) {
    target = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = present(target);
    for (auto suffix : kCompanions) taken = taken || present(withSuffix(target, suffix));
    if (!taken) break;
  }
  auto move = [](const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) {
      throw StoreError("cannot move the damaged progress store " + from.string() + " aside to " +
                       to.string() + ": " + ec.message());
    }
  };
  move(file, target);
  for (auto suffix : kCompanions) {
    if (present(withSuffix(file, suffix))) move(withSuffix(file, suffix), withSuffix(target, suffix));
  }
  return target;
}

}  // namespace

/// One SQLite connection to progress.db, with the statements the store runs on it. Opening it
/// checks the file; it throws Damaged when the contents are unusable, Unavailable when the disk
/// or another program stands in the way for now, and StoreError otherwise.
class SaveStore::Database {
 public:
  Database(std::filesystem::path file, std::ostream& log) : file_(std::move(file)) {
    connect(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite quietly opens a file it may not write read-only; every commit would then fail.
    if (sqlite3_db_readonly(db_.get(), "main") == 1) {
      throw StoreError("the progress store " + file_.string() + " is read-only");
    }
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    // Until the file has passed its checks, closing must leave its log alone: by default the
    // last connection to close copies the log into the database and deletes it, which would
    // alter a damaged file, or destroy its log, before it is moved aside.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Read everything before changing anything, so that a damaged file is kept exactly as it
    // was found: switching to the write-ahead log rewrites the file's header.
    auto check = query("PRAGMA quick_check");
    if (check.size() != 1 || check[0] != "ok") {
      throw Damaged{"integrity check failed: " + (check.empty() ? std::string("no result") : check[0])};
    }
    bool hasTable = checkSchema();
    if (hasTable) loaded_ = readRows();

    auto mode = query("PRAGMA journal_mode=WAL");
    if (mode.size() != 1 || mode[0] != "wal") {
      // The rollback journal is just as safe against a crash, only slower; play on with it.
      log << "lumora: progress store " << file_.string() << " cannot use a write-ahead log; using "
          << (mode.empty() ? std::string("the default journal") : "journal mode " + mode[0]) << "\n";
    }
    query("PRAGMA synchronous=FULL");
    if (!hasTable) query(kCreateTable);

    begin_ = prepare("BEGIN IMMEDIATE");
    commit_ = prepare("COMMIT");
    rollback_ = prepare("ROLLBACK");
    upsert_ = prepare(kUpsert);
    deleteAll_ = prepare("DELETE FROM progress");
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }

  /// Every key a store file holds, read without writing anything, not even SQLite's companion
  /// files: for a game that cannot save, so that it still starts from the player's progress.
  /// Empty when the file is missing, damaged or unreadable.
  static std::unordered_map<std::string, std::uint32_t> readOnly(const std::filesystem::path& file) {
    if (!present(file)) return {};
    // "immutable" reads the file as it stands and creates nothing beside it, but it overlooks
    // the write-ahead log, which holds changes when a game was killed; a plain read-only
    // connection reads the log too.
    std::error_code ec;
    const bool hasLog = std::filesystem::file_size(withSuffix(file, "-wal"), ec) > 0 && !ec;
    const std::string immutable = "file:" + uriPath(file) + "?immutable=1";
    const std::vector<std::string> ways = hasLog ? std::vector{file.string(), immutable} : std::vector{immutable};
    for (const std::string& name : ways) {
      try {
        Database db(name);
        if (db.checkSchema()) return db.readRows();
        return {};
      } catch (const Damaged&) {
        return {};
      } catch (const Unavailable&) {
        // try the next way in
      } catch (const StoreError&) {
        // try the next way in
      }
    }
    return {};
  }

  /// Every key the file held when opened, with its float pattern; taken once.
  std::unordered_map<std::string, std::uint32_t> takeLoaded() { return std::move(loaded_); }

  /// Commits, in one transaction, an erase of every row (when eraseFirst) followed by the given
  /// keys' values. Returns an empty string on success, else SQLite's reason; on failure nothing
  /// of it is in the file.
  std::string commit(bool eraseFirst, const std::set<std::string>& keys,
                     const std::unordered_map<std::string, std::uint32_t>& values) {
    if (run(begin_.get()) != SQLITE_DONE) return failed();
    if (eraseFirst && run(deleteAll_.get()) != SQLITE_DONE) return failed();
    for (const auto& key : keys) {
      std::uint32_t bits = values.at(key);
      float value = std::bit_cast<float>(bits);
      sqlite3_stmt* s = upsert_.get();
      // Bound with its length, so that a key holding a NUL byte is stored whole.
      sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      if (std::isnan(value)) {
        sqlite3_bind_null(s, 2);  // SQLite would store NaN as NULL anyway; say so plainly
      } else {
        sqlite3_bind_double(s, 2, static_cast<double>(value));
      }
      sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(bits));
      int rc = run(s);
      sqlite3_clear_bindings(s);  // the key's buffer is not ours to keep pointing at
      if (rc != SQLITE_DONE) return failed();
    }
    if (run(commit_.get()) != SQLITE_DONE) return failed();
    return {};
  }

 private:
  // Every stored key with its float pattern. Throws Damaged on a row the store did not write.
  std::unordered_map<std::string, std::uint32_t> readRows() {
    std::unordered_map<std::string, std::uint32_t> values;
    Statement select = prepare("SELECT key, bits FROM progress");
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      const char* key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
      int keyBytes = sqlite3_column_bytes(select.get(), 0);
      // The type first: reading the value converts it, after which the type is undefined.
      bool isInteger = sqlite3_column_type(select.get(), 1) == SQLITE_INTEGER;
      sqlite3_int64 bits = sqlite3_column_int64(select.get(), 1);
      if (!isInteger || bits < 0 || bits > 0xffffffffLL) {
        throw Damaged{"a row holds no 32-bit float pattern"};
      }
      values[std::string(key ? key : "", static_cast<std::size_t>(keyBytes))] =
          static_cast<std::uint32_t>(bits);
    }
    if (rc != SQLITE_DONE) fail(rc, "cannot read");
    return values;
  }

  // Steps a statement that returns no rows and resets it, keeping the error text of a failure
  // (reset would otherwise leave the message of whatever runs next).
  int run(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) lastError_ = sqlite3_errmsg(db_.get());
    sqlite3_reset(s);
    return rc;
  }

  // Ends the failed transaction, if SQLite has not already, and returns why it failed.
  std::string failed() {
    std::string why = lastError_.empty() ? std::string("unknown error") : lastError_;
    lastError_.clear();
    if (sqlite3_get_autocommit(db_.get()) == 0) run(rollback_.get());
    lastError_.clear();
    return why;
  }

  // A read-only connection for readOnly(); name is a path or a file: URI.
  explicit Database(const std::string& name) : file_(name) {
    connect(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    auto check = query("PRAGMA quick_check");
    if (check.size() != 1 || check[0] != "ok") throw Damaged{"integrity check failed"};
  }

  void connect(int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file_.c_str(), &raw, flags, nullptr);
    db_.reset(raw);  // closed even when opening failed, as SQLite asks
    if (rc != SQLITE_OK) fail(rc, "cannot open");
    sqlite3_extended_result_codes(db_.get(), 1);
  }

  [[noreturn]] void fail(int rc, const char* what) {
    const char* message = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
    if (isDamage(rc)) throw Damaged{message};
    if (isTransient(rc)) throw Unavailable{message};
    throw StoreError(std::string(what) + " the progress store " + file_.string() + ": " + message);
  }

  Statement prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    Statement owned(s);
    if (rc != SQLITE_OK) fail(rc, "cannot use");
    return owned;
  }

  // Runs a fixed statement and returns the first column of each row as text.
  std::vector<std::string> query(const char* sql) {
    Statement s = prepare(sql);
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
      rows.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) fail(rc, "cannot read");
    return rows;
  }

  // True when the file holds the table this store makes, false when it holds no tables at all
  // (a new file); throws Damaged for anything else.
  bool checkSchema() {
    auto tables = query(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    bool hasProgress = false;
    for (const auto& t : tables) hasProgress = hasProgress || t == "progress";
    if (!hasProgress) {
      if (!tables.empty()) throw Damaged{"it holds other tables but no progress table"};
      return false;
    }
    struct Column {
      std::string name, type;   // as PRAGMA table_info spells them
      bool notNull, primaryKey;  // declared NOT NULL; part of the primary key
      bool operator==(const Column&) const = default;
    };
    const std::vector<Column> expected = {
        {"key", "TEXT", true, true}, {"value", "REAL", false, false}, {"bits", "INTEGER", true, false}};
    std::vector<Column> found;
    Statement info = prepare("PRAGMA table_info(progress)");
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      auto text = [&](int i) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), i));
        return std::string(t ? t : "");
      };
      found.push_back({text(1), text(2), sqlite3_column_int(info.get(), 3) != 0,
                       sqlite3_column_int(info.get(), 5) != 0});
    }
    if (rc != SQLITE_DONE) fail(rc, "cannot read");
    if (found != expected) throw Damaged{"its progress table has other columns"};
    return true;
  }

  std::filesystem::path file_;  // the database file, for messages
  Connection db_;               // declared before the statements, so that they are finalized first
  Statement begin_, commit_, rollback_;  // the transaction around each commit()
  Statement upsert_;     // sets one key's value: ?1 key, ?2 value for people (NULL for NaN), ?3 bits
  Statement deleteAll_;  // empties the table, for eraseAll
  std::string lastError_;  // SQLite's message for the last failed run(), until failed() takes it
  std::unordered_map<std::string, std::uint32_t> loaded_;  // the rows read on opening, until taken
};

std::filesystem::path SaveStore::databaseFile(const std::filesystem::path& dataDir) {
  return dataDir / kFileName;
}

std::unique_ptr<SaveStore> SaveStore::open(const std::filesystem::path& dataDir, std::ostream& log) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) throw StoreError("cannot create the data directory " + dataDir.string() + ": " + ec.message());

  auto file = databaseFile(dataDir);
  std::unique_ptr<Database> db;
  std::unordered_map<std::string, std::uint32_t> values;
  try {
    try {
      db = std::make_unique<Database>(file, log);
      values = db->takeLoaded();
    } catch (const Damaged& damaged) {
      db.reset();  // SQLite must let go of the file before it moves
      auto kept = moveAside(file);
      log << "lumora: progress store " << file.string() << " is damaged (" << damaged.why << "); kept it as "
          << kept.string() << " and started with empty progress\n";
      try {
        db = std::make_unique<Database>(file, log);
      } catch (const Damaged& again) {
        throw StoreError("cannot create a new progress store " + file.string() + ": " + again.why);
      }
    }
  } catch (const Unavailable& unavailable) {
    // A full or failing disk at start: play on from what can be read and try again later.
    std::unique_ptr<SaveStore> waiting(new SaveStore(nullptr, &log, Database::readOnly(file), file));
    waiting->reportFailure(unavailable.why);
    return waiting;
  }
  return std::unique_ptr<SaveStore>(new SaveStore(std::move(db), &log, std::move(values), file));
}

std::unique_ptr<SaveStore> SaveStore::inMemory() {
  return std::unique_ptr<SaveStore>(new SaveStore(nullptr, nullptr, {}, {}));
}

std::unique_ptr<SaveStore> SaveStore::unsaved(const std::filesystem::path& dataDir) {
  std::unique_ptr<SaveStore> store(new SaveStore(nullptr, nullptr, Database::readOnly(databaseFile(dataDir)), {}));
  store->failing_ = true;
  return store;
}

SaveStore::SaveStore(std::unique_ptr<Database> db, std::ostream* log,
                     std::unordered_map<std::string, std::uint32_t> values, std::filesystem::path file)
    : db_(std::move(db)), log_(log), file_(std::move(file)), values_(std::move(values)) {}

SaveStore::~SaveStore() {
  if (file_.empty() || (!erasePending_ && dirtyKeys_.empty())) return;
  commitPending();
  if (erasePending_ || !dirtyKeys_.empty()) {
    *log_ << "lumora: progress store " << file_.string() << " closed with "
          << dirtyKeys_.size() + (erasePending_ ? 1 : 0) << " unsaved change(s); they are lost\n";
  }
}

float SaveStore::readFloat(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0.0f : std::bit_cast<float>(it->second);
}

void SaveStore::writeFloat(const std::string& key, float value) {
  values_[key] = std::bit_cast<std::uint32_t>(value);
  if (file_.empty()) return;
  dirtyKeys_.insert(key);
  commitPending();
}

void SaveStore::eraseAll() {
  values_.clear();
  if (file_.empty()) return;
  // Earlier uncommitted writes are erased too, so the erase alone says it all.
  dirtyKeys_.clear();
  erasePending_ = true;
  commitPending();
}

std::map<std::string, float> SaveStore::entries() const {
  std::map<std::string, float> sorted;
  for (const auto& [key, bits] : values_) sorted.emplace(key, std::bit_cast<float>(bits));
  return sorted;
}

void SaveStore::commitPending() {
  if (!db_ && !connect()) return;
  std::string why = db_->commit(erasePending_, dirtyKeys_, values_);
  if (why.empty()) {
    dirtyKeys_.clear();
    erasePending_ = false;
    failing_ = false;
    return;
  }
  reportFailure(why);
}

bool SaveStore::connect() {
  try {
    db_ = std::make_unique<Database>(file_, *log_);
  } catch (...) {  // Damaged, Unavailable or StoreError: all wait for the next write alike
    return false;
  }
  // What the file holds and this game has not seen yet (it could not read it at start) joins
  // what is in memory; what is in memory is newer.
  if (!erasePending_) {
    for (const auto& [key, bits] : db_->takeLoaded()) values_.try_emplace(key, bits);
  }
  return true;
}

void SaveStore::reportFailure(const std::string& why) {
  if (failing_) return;  // already reported; stay quiet until a commit works again
  failing_ = true;
  *log_ << "lumora: cannot save progress to " << file_.string() << " (" << why
        << "); keeping changes in memory and retrying with the next write\n";
}

}  // namespace lumora
