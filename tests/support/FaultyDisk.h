#pragma once
// Disks that let the saved progress down, for tests of what it does then. FaultyDisk fails on
// demand: SQLite's own file layer underneath, with writes or flushes refused while a fault is
// set, or flushes held up until the test lets them go. It is the default SQLite file layer of the process for as long
// as the object lives, so the code under test opens its database as usual. SmallDisk is a real disk that fills up: a
// tmpfs of a few megabytes, which only root may mount.

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace lumora::test {

class FaultyDisk {
 public:
  enum class Fault {
    None,        ///< every call goes through
    Full,        ///< each write, and each growth of SQLite's shared-memory file, fails as on a full disk
    WriteError,  ///< each write fails with an I/O error
    FlushError,  ///< each flush to the device (fsync) fails with an I/O error
  };

  FaultyDisk();
  ~FaultyDisk();
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  void set(Fault fault) { fault_ = fault; }

  /// From now on each flush to the device waits, whatever thread makes it, until release().
  void hold();
  /// Waits until a flush is waiting.
  void waitUntilHolding();
  /// Lets the waiting flushes and all later ones go through.
  void release();
  /// The flushes to the device made so far, through every file.
  int flushes();

 private:
  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags);
  static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);
  static int sync(sqlite3_file* file, int flags);
  static int mapShared(sqlite3_file* file, int page, int pageSize, int extend, void volatile** memory);

  // One kind of real file (SQLite's layer gives the database and its journals different
  // methods) and the same methods with write, sync and shared memory wrapped.
  struct Methods {
    const sqlite3_io_methods* real = nullptr;
    sqlite3_io_methods wrapped{};
  };
  static const sqlite3_io_methods& realOf(sqlite3_file* file);

  sqlite3_vfs* real_;                       // the file layer that does the work
  sqlite3_vfs vfs_;                         // real_ with its open() wrapped
  Methods methods_[4];                      // the kinds of file seen so far
  std::atomic<Fault> fault_ = Fault::None;  // set by the test, read by whichever thread commits

  std::mutex flushMutex_;         // guards the three below
  std::condition_variable gate_;  // flushes wait on it while held, the test for one to wait
  bool holding_ = false;          // flushes wait until release()
  int heldFlushes_ = 0;           // flushes waiting just now
  int flushes_ = 0;               // flushes so far
};

/// A tmpfs of its own, mounted on a fresh folder under /tmp while the object lives, that a test
/// fills to leave as little room as it likes. Every process sees it, so a child program can be
/// run on it too.
class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  /// Empty when mounted; else why not (not root, or no right to mount here), for GTEST_SKIP.
  const std::string& whyNot() const { return whyNot_; }
  /// The disk's top folder.
  const std::filesystem::path& path() const { return path_; }
  /// Bytes still free for files.
  std::uint64_t freeBytes() const;
  /// Writes a file of filling until at most `bytes` are free (0: until the disk refuses more).
  void fill(std::uint64_t bytes = 0);
  /// Removes the filling.
  void unfill();

 private:
  std::filesystem::path path_;  // the mount point
  std::string whyNot_;          // empty once mounted
};

}  // namespace lumora::test
