#include "engine/store/SaveStore.h"

#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <ctime>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/store/FileUri.h"

namespace lumora {

namespace {

constexpr const char* kFileName = "progress.db";

// A commit that finds the file locked by another program (someone's sqlite3 shell, say) waits
// this long before giving up and retrying with the next write: long enough to ride out a brief
// lock, short enough that the game's end does not wait long for a lock that stays.
constexpr int kBusyTimeoutMs = 100;

// The log is copied into the database (checkpointed) once it holds this many pages, 64 KB, and
// is cut back to kLogLimitBytes whenever it starts over, so that the store needs little room
// beside itself on a nearly full disk. SQLite's own default lets the log grow to 4 MB.
constexpr int kCheckpointPages = 16;
constexpr int kLogLimitBytes = 128 * 1024;

// The longest suffix SQLite puts on the database's name, for the files it keeps beside it.
constexpr std::string_view kLongestCompanion = "-journal";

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

// Why a commit failed, as SQLite says it, and whether perhaps for want of room on the disk.
struct CommitFailure {
  std::string why;
  bool outOfRoom = false;
};

bool isDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isTransient(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// True when a failure of SQLite's (an extended result code) may be for want of room: a full
// disk, or a write refused for another reason, which is how SQLite reports a full quota and a
// file grown to the size limit of the process (ulimit -f).
bool mayBeOutOfRoom(int rc) { return (rc & 0xff) == SQLITE_FULL || rc == SQLITE_IOERR_WRITE; }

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
      throw StoreError("cannot move the damaged progress store " + from.string() + " aside to " + to.string() + ": " +
                       ec.message());
    }
  };
  move(file, target);
  for (auto suffix : kCompanions) {
    if (present(withSuffix(file, suffix))) move(withSuffix(file, suffix), withSuffix(target, suffix));
  }
  return target;
}

// The line that says, once for a run of failures, that changes stay in memory for now.
std::string cannotSave(const std::filesystem::path& file, const std::string& why) {
  return "lumora: cannot save progress to " + file.string() + " (" + why +
         "); keeping changes in memory and retrying with the next write\n";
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
    sqlite3_wal_autocheckpoint(db_.get(), kCheckpointPages);
    query(("PRAGMA journal_size_limit=" + std::to_string(kLogLimitBytes)).c_str());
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
  /// Empty when the file is missing or damaged. Throws StoreError when it cannot be read whole
  /// (its log or the disk cannot be read): a game playing on from part of the progress would
  /// later save less over the rest.
  ///
  /// The log is read through SQLite's lock-free file layer, which closes its descriptors at
  /// once and so would drop the POSIX locks of another connection of this process on the file:
  /// call this only while the process has no other connection open on it.
  static Values readOnly(const std::filesystem::path& file) {
    if (!present(file)) return {};
    const auto log = withSuffix(file, "-wal");
    std::error_code ec;
    const auto logStatus = std::filesystem::symlink_status(log, ec);
    const bool noLog = logStatus.type() == std::filesystem::file_type::not_found ||
                       (std::filesystem::is_regular_file(logStatus) && std::filesystem::file_size(log, ec) == 0 && !ec);
    if (!noLog && !std::filesystem::is_regular_file(logStatus)) {
      throw StoreError("cannot read the progress store " + file.string() + " whole: its log " + log.string() +
                       " is not a file");
    }
    // "immutable" reads the file as it stands and creates nothing beside it, but overlooks the
    // log, which holds the changes since the last checkpoint. A read-only connection reads the
    // log, but needs its index file (-shm) and creates it when missing, which a full disk or a
    // read-only folder refuses; in exclusive locking mode it keeps the index in memory instead,
    // which takes SQLite's file layer without locks, since a read-only file cannot be locked
    // for writing.
    const std::string name = "file:" + uriPath(file) + (noLog ? "?immutable=1" : "?mode=ro&vfs=unix-none");
    try {
      Database db(name, !noLog);
      if (db.checkSchema()) return db.readRows();
      return {};
    } catch (const Damaged&) {
      return {};
    } catch (const Unavailable& unavailable) {
      throw StoreError("cannot read the progress store " + file.string() + " whole: " + unavailable.why);
    } catch (const StoreError& e) {
      throw StoreError("cannot read the progress store " + file.string() + " whole: " + e.what());
    }
  }

  /// Every key the file held when opened, with its float pattern; taken once.
  Values takeLoaded() { return std::move(loaded_); }

  /// Commits changes in one transaction: an erase of every row first, when they hold one.
  /// Returns nothing on success, else why not; on failure nothing of it is in the file.
  std::optional<CommitFailure> commit(const Changes& changes) {
    if (run(begin_.get()) != SQLITE_DONE) return failed();
    if (changes.erase && run(deleteAll_.get()) != SQLITE_DONE) return failed();
    for (const auto& [key, bits] : changes.values) {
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
    return std::nullopt;
  }

  /// Copies the whole log into the database and cuts it to nothing, giving its room back to
  /// the disk. False when that cannot be done now (the database itself cannot grow, or another
  /// program is reading).
  bool emptyLog() {
    return sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  // Every stored key with its float pattern. Throws Damaged on a row the store did not write.
  Values readRows() {
    Values values;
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
      values[std::string(key ? key : "", static_cast<std::size_t>(keyBytes))] = static_cast<std::uint32_t>(bits);
    }
    if (rc != SQLITE_DONE) fail(rc, "cannot read");
    return values;
  }

  // Steps a statement that returns no rows and resets it, keeping the error text of a failure
  // (reset would otherwise leave the message of whatever runs next).
  int run(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      lastError_ = {sqlite3_errmsg(db_.get()), mayBeOutOfRoom(rc)};
    }
    sqlite3_reset(s);
    return rc;
  }

  // Ends the failed transaction, if SQLite has not already, and returns why it failed.
  CommitFailure failed() {
    CommitFailure why = std::exchange(lastError_, {});
    if (why.why.empty()) why.why = "unknown error";
    if (sqlite3_get_autocommit(db_.get()) == 0) run(rollback_.get());
    lastError_ = {};
    return why;
  }

  // A read-only connection for readOnly(); name is a file: URI. An exclusive one holds the
  // log's index in memory rather than in the -shm file, which must be asked for before the
  // first read.
  Database(const std::string& name, bool exclusive) : file_(name) {
    connect(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (exclusive) query("PRAGMA locking_mode=EXCLUSIVE");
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

  // True when the file holds the table this store makes, false when it holds nothing at all
  // (a new file); throws Damaged for anything else. Only the table exactly as the store
  // creates it passes: a view, trigger, index, constraint or collation added by hand could
  // refuse every write for ever or change which keys are the same. SQLite's own objects (named
  // sqlite_*: the key's index, statistics) are its business.
  bool checkSchema() {
    Statement schema =
        prepare("SELECT type, name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    bool hasTable = false;
    int rc;
    while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
      auto text = [&](int i) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), i));
        return std::string(t ? t : "");
      };
      const std::string type = text(0), name = text(1);
      if (type == "table" && name == "progress") {
        if (text(2) != kCreateTable) throw Damaged{"its progress table is not the one the store makes"};
        hasTable = true;
      } else {
        throw Damaged{"it holds " + std::string(type == "index" ? "an " : "a ") + type +
                      " that the store does not make"};
      }
    }
    if (rc != SQLITE_DONE) fail(rc, "cannot read");
    return hasTable;
  }

  std::filesystem::path file_;           // the database file, for messages
  Connection db_;                        // declared before the statements, so that they are finalized first
  Statement begin_, commit_, rollback_;  // the transaction around each commit()
  Statement upsert_;                     // sets one key's value: ?1 key, ?2 value for people (NULL for NaN), ?3 bits
  Statement deleteAll_;                  // empties the table, for eraseAll
  CommitFailure lastError_;              // why the last failed run() failed, until failed() takes it
  Values loaded_;                        // the rows read on opening, until taken
};

std::filesystem::path SaveStore::databaseFile(const std::filesystem::path& dataDir) { return dataDir / kFileName; }

std::unique_ptr<SaveStore> SaveStore::open(const std::filesystem::path& dataDir, std::ostream& log, Purpose purpose) {
  auto file = databaseFile(dataDir);
  // SQLite names the files beside the database in a buffer of its own size, and opens nothing
  // that would not fit, saying only that it cannot open the file.
  const std::size_t longest =
      static_cast<std::size_t>(sqlite3_vfs_find(nullptr)->mxPathname) - kLongestCompanion.size();
  if (std::size_t length = std::filesystem::absolute(file).string().size(); length > longest) {
    throw StoreError("the progress store's path " + file.string() + " is too long: " + std::to_string(length) +
                     " bytes, and SQLite opens at most " + std::to_string(longest) +
                     "; use a data folder nearer the root");
  }
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) throw StoreError("cannot create the data directory " + dataDir.string() + ": " + ec.message());

  std::unique_ptr<Database> db;
  Values values;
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
    // A full or failing disk at start: play on from what can be read and try again later. What
    // cannot be read whole is not played on (readOnly throws): the first save would put the
    // game's totals, counted from less, over the real ones.
    std::unique_ptr<SaveStore> waiting(new SaveStore(nullptr, &log, Database::readOnly(file), file));
    waiting->failing_ = true;
    if (purpose == Purpose::ToSave) log << cannotSave(file, unavailable.why);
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

SaveStore::SaveStore(std::unique_ptr<Database> db, std::ostream* log, Values values, std::filesystem::path file)
    : log_(log), file_(std::move(file)), values_(std::move(values)), db_(std::move(db)) {}

// The committer goes after this, once it has answered every ask.
SaveStore::~SaveStore() { saveBeforeExit(); }

void SaveStore::Changes::add(Changes later) {
  if (later.erase) {
    *this = std::move(later);  // the erase takes everything before it along
    return;
  }
  for (auto& [key, bits] : later.values) values.insert_or_assign(key, bits);
}

std::size_t SaveStore::saveBeforeExit() {
  if (file_.empty()) return 0;
  waitForCommits();
  if (lossReported_ || unsavedChanges() == 0) return unsavedChanges();
  {
    std::unique_lock lock(mutex_);
    askForCommit(lock);  // one last attempt at what earlier commits could not save
  }
  waitForCommits();
  if (unsavedChanges() > 0) {
    *log_ << "lumora: progress store " << file_.string() << " closed with " << unsavedChanges()
          << " unsaved change(s); they are lost\n";
    lossReported_ = true;
  }
  return unsavedChanges();
}

void SaveStore::waitForCommits() {
  if (file_.empty()) return;
  committer_.waitForRuns();
  takeNews();
}

std::size_t SaveStore::unsavedChanges() {
  std::lock_guard lock(mutex_);
  return failed_.count() + queued_.count();
}

float SaveStore::readFloat(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0.0f : std::bit_cast<float>(it->second);
}

void SaveStore::writeFloat(const std::string& key, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  values_[key] = bits;
  if (file_.empty()) return;
  lossReported_ = false;
  std::unique_lock lock(mutex_);
  queued_.values.insert_or_assign(key, bits);
  askForCommit(lock);
}

void SaveStore::eraseAll() {
  values_.clear();
  if (eraseAllHook_) eraseAllHook_();
  if (file_.empty()) return;
  erasedSinceOpen_ = true;
  lossReported_ = false;
  std::unique_lock lock(mutex_);
  queued_ = Changes{.erase = true, .values = {}};  // writes queued before it are erased too
  askForCommit(lock);
}

std::map<std::string, float> SaveStore::entries() const {
  std::map<std::string, float> sorted;
  for (const auto& [key, bits] : values_) sorted.emplace(key, std::bit_cast<float>(bits));
  return sorted;
}

void SaveStore::askForCommit(std::unique_lock<std::mutex>& lock) {
  const bool news = !news_.empty() || loadedLate_;
  lock.unlock();
  committer_.ask();
  if (news) takeNews();
}

void SaveStore::takeNews() {
  std::string lines;
  std::optional<Values> loaded;
  {
    std::lock_guard lock(mutex_);
    lines = std::exchange(news_, {});
    loaded = std::exchange(loadedLate_, std::nullopt);
  }
  *log_ << lines;
  // What the file holds and this game has not seen yet (it could not read it at start) joins
  // what is in memory; what is in memory is newer, and an erase since start has removed it.
  if (loaded && !erasedSinceOpen_) {
    for (const auto& [key, bits] : *loaded) values_.try_emplace(key, bits);
  }
}

void SaveStore::commitQueued() {
  std::unique_lock lock(mutex_);
  // Everything written since the last attempt, after what that could not save: one commit.
  Changes changes = std::exchange(failed_, {});
  changes.add(std::exchange(queued_, {}));
  if (changes.count() == 0) return;
  lock.unlock();
  auto failure = commit(changes);
  lock.lock();
  noteOutcome(std::move(changes), failure);
}

void SaveStore::noteOutcome(Changes changes, const std::optional<std::string>& failure) {
  if (!failure) {
    failing_ = false;
  } else {
    failed_ = std::move(changes);
    // Said once for a run of failures; a database that still cannot be opened has been.
    if (!failing_ && !failure->empty()) news_ += cannotSave(file_, *failure);
    failing_ = true;
  }
}

std::optional<std::string> SaveStore::commit(const Changes& changes) {
  if (!db_) {
    std::ostringstream notes;  // the log is the caller's to write
    try {
      db_ = std::make_unique<Database>(file_, notes);
    } catch (...) {  // Damaged, Unavailable or StoreError: all wait for the next write alike
      return std::string();
    }
    std::lock_guard lock(mutex_);
    news_ += notes.str();
    loadedLate_ = db_->takeLoaded();
  }
  auto failure = db_->commit(changes);
  // A full disk may still hold the room the log takes: copied into the database, the log
  // gives it back, and the commit fits.
  if (failure && failure->outOfRoom && db_->emptyLog()) failure = db_->commit(changes);
  if (failure) return failure->why;
  return std::nullopt;
}

}  // namespace lumora
