#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/store/StoreError.h"

namespace lumora {

/// The directory holding the player's saved progress: $XDG_DATA_HOME/lumora when that variable
/// is set to an absolute path (relative values are ignored, as the XDG rules say), else
/// $HOME/.local/share/lumora, with the account's home from the password database when HOME is
/// unset or relative. Empty when no home directory can be found at all, so that the caller can
/// ask for a directory. Does not create it: the store and the lock do that when they open.
std::filesystem::path defaultDataDir();

/// Keeps a second game off a data directory while this one runs on it. Two games writing the
/// same store would each keep their own copy of the values in memory and overwrite the other's
/// counter increments, so the command line takes this lock before it opens the store and holds
/// it until the game exits.
///
/// The lock is an flock() on the data directory itself: no file in it can be deleted or
/// replaced from under a running game to let a second one in, and nothing in it is opened or
/// created for the lock. It is never on progress.db: SQLite locks the database with POSIX record
/// locks, which a process loses on every descriptor of a file as soon as it closes any one
/// descriptor of that file. flock() locks belong to the open file description, so a second
/// tryAcquire in the same process conflicts just as another process does; the descriptor is
/// close-on-exec so a program the game starts does not keep the lock alive after the game ends.
/// A read-only directory can be locked too, for commands that only read.
class DataDirLock {
 public:
  /// Creates dataDir (with parents) as needed and takes the lock, waiting up to `patience` for
  /// another holder to let go. Returns nullopt when another holder still has it; throws
  /// StoreError when the directory cannot be made or opened, or the lock fails for another
  /// reason.
  static std::optional<DataDirLock> tryAcquire(const std::filesystem::path& dataDir,
                                               std::chrono::milliseconds patience = {});

  /// Who holds the lock on dataDir, as "process PID (its command line)", when the system says
  /// (Linux's /proc/locks); empty when nobody does or it cannot be told.
  static std::string holder(const std::filesystem::path& dataDir);

  DataDirLock(DataDirLock&& other) noexcept;
  DataDirLock& operator=(DataDirLock&& other) noexcept;
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;
  ~DataDirLock();

  /// The directory this object holds locked.
  const std::filesystem::path& dir() const { return dir_; }

 private:
  DataDirLock(int fd, std::filesystem::path dir);

  int fd_ = -1;                // descriptor whose open file description holds the flock; -1 when moved from
  std::filesystem::path dir_;  // the locked directory, for messages
};

}  // namespace lumora
