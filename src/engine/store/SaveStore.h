#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>

#include "engine/files/BackgroundWorker.h"
#include "engine/store/StoreError.h"

namespace lumora {

/// The game's saved progress: a flat set of 32-bit float values under case-sensitive text keys
/// that survives restarts. The game reads values every frame and writes them when something
/// happens (a run ended, a snowman smashed, a setting changed); the command line lists them for
/// `lumora store list` and --dump-store. All values live in memory, so reads never touch the
/// disk. Each write and each eraseAll is committed to an SQLite database, progress.db in the data
/// directory, by a thread of the store's own, in the order they were made, so that a frame never
/// waits for the disk: writes made while a commit runs go into the next one together, in one
/// transaction. A value counts as saved once committed; waitForCommits() waits for that, and
/// saveBeforeExit() (which destruction calls) waits for every commit, so a game that ends
/// normally has saved all it wrote, and killing it at any moment loses no committed write.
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
/// Its operations are for one thread, the game's main thread; the committing thread is the
/// store's business, and what it finds reaches the log on the caller's thread, at its next
/// write, eraseAll or wait, so the log may be a stream the caller writes to as well. The caller
/// keeps out a second game with DataDirLock; the store does not lock anything itself.
class SaveStore {
 public:
  /// Opens (creating as needed) dataDir/progress.db. Problems the store recovers from (a damaged
  /// file moved aside, later failed commits) go to log, one line each beginning "lumora: ";
  /// log must outlive the store. Throws StoreError when the directory cannot be created, its path
  /// is too long for SQLite, or the database cannot be opened for writing or set up, nor read
  /// whole while the disk is full.
  /// A store opened `ToRead` (a command that only lists or reads values) says nothing of saving
  /// when the disk is full at start: it has nothing to save.
  enum class Purpose { ToSave, ToRead };
  static std::unique_ptr<SaveStore> open(const std::filesystem::path& dataDir, std::ostream& log,
                                         Purpose purpose = Purpose::ToSave);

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
  /// Does what saveBeforeExit() does, if the caller has not, and ends the committing thread.
  ~SaveStore();

  /// For the end of a game: waits for every commit asked for, makes a last attempt to commit
  /// the changes that earlier commits could not save and returns how many still cannot be,
  /// which are lost when the store goes; the log says so, once. 0 for the memory-only stores,
  /// which save nowhere by design.
  std::size_t saveBeforeExit();

  /// Waits until every write and eraseAll made so far has been committed or has failed to be
  /// (and is kept for the next attempt), then writes what the commits have to say to the log.
  /// failing() tells which. Returns at once for the memory-only stores.
  void waitForCommits();

  /// The value last written under key, or 0 when there is none.
  float readFloat(const std::string& key) const;
  /// Sets key to value and has it committed, with any change still uncommitted from before.
  /// Returns without waiting for the disk.
  void writeFloat(const std::string& key, float value);
  /// Removes every key, committed in one transaction, in order with the writes around it; then
  /// runs the eraseAll hook.
  void eraseAll();
  /// What else goes with the saved progress when it is erased (kept runs), run by each eraseAll.
  void setEraseAllHook(std::function<void()> hook) { eraseAllHook_ = std::move(hook); }
  /// Every key and its value, sorted by key (byte order).
  std::map<std::string, float> entries() const;
  /// True while changes are kept in memory only because they cannot be saved: the disk refused
  /// the last commit, or this is an unsaved() store. Never for inMemory(), which saves nowhere
  /// by design. Cheap enough for every frame.
  bool failing() const { return failing_; }

 private:
  class Database;
  using Values = std::unordered_map<std::string, std::uint32_t>;  // each key's value, as its float's bits

  /// Changes not yet in the database: an eraseAll, then values set after it. Later changes
  /// added to earlier ones replace them key by key, and a later erase replaces them all.
  struct Changes {
    bool erase = false;
    Values values;

    void add(Changes later);
    std::size_t count() const { return values.size() + (erase ? 1 : 0); }
  };

  SaveStore(std::unique_ptr<Database> db, std::ostream* log, Values values, std::filesystem::path file);

  // On the caller's thread.
  /// Asks the committing thread for one more attempt, with whatever is queued now.
  void askForCommit(std::unique_lock<std::mutex>& lock);
  /// Writes to the log what the committing thread has reported, and takes into memory what a
  /// database opened late held that this game has not seen.
  void takeNews();
  /// Changes kept in memory only, once every commit asked for has been tried.
  std::size_t unsavedChanges();

  // On the committing thread.
  /// Takes what is queued, with what failed before, and commits it: one run of the committer.
  void commitQueued();
  /// Commits changes, opening the database first if it could not be opened before. Nothing
  /// when they are saved, else why not: SQLite's reason, or none when the database still cannot
  /// be opened, which the store has said since it started.
  std::optional<std::string> commit(const Changes& changes);
  /// Keeps changes whose commit failed for the next attempt and says so, once for a run of
  /// failures. Called with mutex_ held.
  void noteOutcome(Changes changes, const std::optional<std::string>& failure);

  std::ostream* log_;                  // where problems are reported; null for memory-only stores
  std::filesystem::path file_;         // the database this store saves to; empty for memory-only stores
  Values values_;                      // what reads see: everything written, committed or not
  bool erasedSinceOpen_ = false;       // an eraseAll was made, so what a database opened late held is gone
  bool lossReported_ = false;          // saveBeforeExit said what is lost, and nothing changed since
  std::atomic<bool> failing_ = false;  // the last commit failed and was reported; set by the committing thread

  std::unique_ptr<Database> db_;  // the committing thread's alone once it runs; null until the file can be opened

  std::mutex mutex_;                  // guards everything below but the committer
  Changes queued_;                    // made by the caller, not yet taken by the committing thread
  Changes failed_;                    // taken, but their last commit failed; go before queued_
  std::string news_;                  // log lines from the committing thread, not yet written
  std::optional<Values> loadedLate_;  // the rows of a database opened after start, not yet taken

  std::function<void()> eraseAllHook_;  // what else goes with the progress (kept runs)
  // Asked once for each change and last attempt; never for memory-only stores. Last, so that it
  // goes first, while what it commits is still there.
  BackgroundWorker committer_{[this] { commitQueued(); }};
};

}  // namespace lumora
