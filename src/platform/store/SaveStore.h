#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/store/StoreError.h"

namespace lumora {

/// The game's saved progress: a flat set of 32-bit float values under case-sensitive text keys
/// that survives restarts. The game reads values every frame and writes them when something
/// happens (a run ended, a snowman smashed, a setting changed); the command line lists them for `lumora store list`
/// and --dump-store. All values live in memory, so reads never touch the disk; each write and
/// each eraseAll is also committed to an SQLite database, progress.db in the data directory,
/// before it returns, so killing the game at any moment loses no completed write.
///
/// Every float comes back bit for bit, NaN payloads and -0 included: the table keeps the
/// 32-bit pattern in `bits`, which is what the store reads, and a plain `value` column (NULL for
/// NaN) only for people looking at the file with the sqlite3 shell.
///
/// The write-ahead log beside the database (progress.db-wal, with its index progress.db-shm) is
/// kept to about 64 KB, and when the disk is full the store copies the log into the database,
/// which empties it, and tries once more: a nearly full disk that holds the store at all loses
/// nothing. When a commit still fails (disk full, I/O error, the file locked by another program)
/// the store says so once on its log stream, keeps the change in memory, where reads see it,
/// and commits it along with the next write. The same holds when the database cannot be opened
/// for such a reason at start: the store starts from what it reads (all of it, log included, or
/// it refuses) and opens the file with a later write. A file that is not a usable store when
/// opening is reported, kept under a new name and replaced by an empty store rather than
/// overwritten.
///
/// Not thread-safe: the game calls it from its main thread only. The caller keeps out a second
/// game with DataDirLock; the store does not lock anything itself.
class SaveStore {
 public:
  /// Opens (creating as needed) dataDir/progress.db. Problems the store recovers from (a damaged
  /// file moved aside, later failed commits) go to log, one line each beginning "lumora: ";
  /// log must outlive the store. Throws StoreError when the directory cannot be created, its path
  /// is too long for SQLite, or the database cannot be opened for writing or set up, nor read
  /// whole while the disk is full.
  static std::unique_ptr<SaveStore> open(const std::filesystem::path& dataDir, std::ostream& log);

  /// A store that keeps its values in memory only and forgets them when destroyed, for tests and
  /// tools that do not want a file.
  static std::unique_ptr<SaveStore> inMemory();

  /// For a game whose data directory cannot be written (read-only, or not there and not
  /// creatable): a store in memory that starts with what dataDir/progress.db holds, log
  /// included, and empty when there is no such file or it is damaged. Nothing is ever written,
  /// not even beside the file. Throws StoreError when the file seems sound but cannot be read
  /// whole, so that no game plays on from part of the progress.
  static std::unique_ptr<SaveStore> unsaved(const std::filesystem::path& dataDir);

  /// The database file that open() uses for dataDir.
  static std::filesystem::path databaseFile(const std::filesystem::path& dataDir);

  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;
  /// Does what saveBeforeExit() does, if the caller has not.
  ~SaveStore();

  /// For the end of a game: makes a last attempt to commit the changes that earlier commits
  /// could not save and returns how many still cannot be, which are lost when the store goes;
  /// the log says so, once. 0 for the memory-only stores, which save nowhere by design.
  std::size_t saveBeforeExit();

  /// The value last written under key, or 0 when there is none.
  float readFloat(const std::string& key) const;
  /// Sets key to value and commits it, with any change still uncommitted from before.
  void writeFloat(const std::string& key, float value);
  /// Removes every key, in one transaction.
  void eraseAll();
  /// Every key and its value, sorted by key (byte order).
  std::map<std::string, float> entries() const;
  /// True while changes are kept in memory only because they cannot be saved: the disk refused
  /// the last commit, or this is an unsaved() store. Never for inMemory(), which saves nowhere
  /// by design.
  bool failing() const { return failing_; }

 private:
  class Database;

  SaveStore(std::unique_ptr<Database> db, std::ostream* log, std::unordered_map<std::string, std::uint32_t> values,
            std::filesystem::path file);
  /// Commits everything not yet in the database; reports the first failure of a run of failures.
  void commitPending();
  /// Opens the database that could not be opened at start; false while it still cannot be.
  bool connect();
  /// Says once, for a run of failures, that changes stay in memory for now.
  void reportFailure(const std::string& why);
  /// Changes kept in memory only: the keys not yet committed, and an eraseAll.
  std::size_t unsavedChanges() const;

  std::unique_ptr<Database> db_;  // the open database; null until it can be opened, and for memory-only stores
  std::ostream* log_;             // where problems are reported; null for memory-only stores
  std::filesystem::path file_;    // the database this store saves to; empty for memory-only stores
  std::unordered_map<std::string, std::uint32_t> values_;  // each key's value, as its float's bits
  std::set<std::string> dirtyKeys_;                        // keys whose value in values_ is not yet committed
  bool erasePending_ = false;                              // an eraseAll not yet committed; goes before dirtyKeys_
  bool failing_ = false;                                   // the last commit failed and was reported
  bool lossReported_ = false;  // saveBeforeExit said what is lost, and nothing changed since
};

}  // namespace lumora
