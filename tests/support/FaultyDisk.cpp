/*
 * Lays a thin layer over SQLite's default file layer so that tests can refuse or stall writes and
 * flushes, and mounts small tmpfs disks that really fill up. SQLite calls static functions, which
 * reach the current fault and gate through the one active object. Opening a file swaps its method
 * table for a wrapped copy, whose changed calls check for a fault before going to the real table.
 */
#include "support/FaultyDisk.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lumora::test {

namespace {

// SQLite's callbacks carry no context but the file, and one faulty disk at a time is enough.
FaultyDisk* active = nullptr;

}  // namespace

FaultyDisk::FaultyDisk() : real_(sqlite3_vfs_find(nullptr)), vfs_(*real_) {
  if (active != nullptr) throw std::logic_error("one FaultyDisk at a time");
  active = this;
  vfs_.zName = "lumora-test-faulty";
  vfs_.xOpen = &FaultyDisk::open;
  sqlite3_vfs_register(&vfs_, 1);
}

// Databases opened through this object must be closed by now: their method tables lie in methods_,
// and the wrapped calls read active.
FaultyDisk::~FaultyDisk() {
  sqlite3_vfs_unregister(&vfs_);
  sqlite3_vfs_register(real_, 1);
  active = nullptr;
}

// The real layer fills in the file; only its table of methods is swapped for one that asks
// about faults first, and every method still receives the real file.
int FaultyDisk::open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  int rc = active->real_->xOpen(active->real_, name, file, flags, outFlags);
  if (rc != SQLITE_OK || file->pMethods == nullptr) return rc;
  // Tables are told apart by address: a known one reuses its slot, while a new one takes the first
  // empty slot and matches it in the same pass. Two files with different tables fill slots 0 and
  // 1; a third sharing the first's table gets slot 0.
  for (Methods& m : active->methods_) {
    if (m.real == nullptr) {
      m.real = file->pMethods;
      m.wrapped = *file->pMethods;
      m.wrapped.xWrite = &FaultyDisk::write;
      m.wrapped.xSync = &FaultyDisk::sync;
      if (m.wrapped.iVersion >= 2 && m.wrapped.xShmMap != nullptr) m.wrapped.xShmMap = &FaultyDisk::mapShared;
    }
    if (m.real == file->pMethods) {
      file->pMethods = &m.wrapped;
      return rc;
    }
  }
  throw std::logic_error("more kinds of file than FaultyDisk expects");
}

// SQLite sizes the shared-memory file beside a database in write-ahead-log mode when it first
// opens it, which a full disk refuses.
int FaultyDisk::mapShared(sqlite3_file* file, int page, int pageSize, int extend, void volatile** memory) {
  if (active->fault_ == Fault::Full && extend) return SQLITE_IOERR_SHMSIZE;
  return realOf(file).xShmMap(file, page, pageSize, extend, memory);
}

const sqlite3_io_methods& FaultyDisk::realOf(sqlite3_file* file) {
  for (const Methods& m : active->methods_) {
    if (&m.wrapped == file->pMethods) return *m.real;
  }
  throw std::logic_error("a file FaultyDisk did not open");
}

int FaultyDisk::write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  if (active->fault_ == Fault::Full) return SQLITE_FULL;
  if (active->fault_ == Fault::WriteError) return SQLITE_IOERR_WRITE;
  return realOf(file).xWrite(file, data, amount, offset);
}

void FaultyDisk::hold() {
  std::lock_guard lock(flushMutex_);
  holding_ = true;
}

// Needs hold() first: an unheld flush raises and lowers heldFlushes_ under one unbroken lock, so
// this would never see it.
void FaultyDisk::waitUntilHolding() {
  std::unique_lock lock(flushMutex_);
  gate_.wait(lock, [&] { return heldFlushes_ > 0; });
}

void FaultyDisk::release() {
  {
    std::lock_guard lock(flushMutex_);
    holding_ = false;
  }
  gate_.notify_all();
}

int FaultyDisk::flushes() {
  std::lock_guard lock(flushMutex_);
  return flushes_;
}

int FaultyDisk::sync(sqlite3_file* file, int flags) {
  {
    std::unique_lock lock(active->flushMutex_);
    ++active->flushes_;
    ++active->heldFlushes_;
    active->gate_.notify_all();
    active->gate_.wait(lock, [] { return !active->holding_; });
    --active->heldFlushes_;
  }
  // Read after the wait, so a fault set while the flush was held still applies to it. The flush is
  // counted either way.
  if (active->fault_ == Fault::FlushError) return SQLITE_IOERR_FSYNC;
  return realOf(file).xSync(file, flags);
}

SmallDisk::SmallDisk(std::uint64_t bytes) {
  std::string name = "/tmp/lumora-disk-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    whyNot_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) +
              "); a real full disk needs root with CAP_SYS_ADMIN";
  }
}

SmallDisk::~SmallDisk() {
  // Unmounting comes first because rmdir cannot remove a mount point; MNT_DETACH works even with
  // files still open there.
  if (whyNot_.empty()) umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

std::uint64_t SmallDisk::freeBytes() const {
  struct statvfs s {};
  if (statvfs(path_.c_str(), &s) != 0) throw std::runtime_error("statvfs failed");
  return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

void SmallDisk::fill(std::uint64_t bytes) {
  int fd = ::open((path_ / "filling").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open the filling");
  const std::vector<char> block(4096, '\x55');
  for (;;) {
    std::uint64_t free = freeBytes();
    if (free <= bytes) break;
    // Asks for no more than the excess, but the disk hands out whole blocks. With 4096-byte
    // blocks, 12288 free and a target of 6000, it writes 4096, then 2192, and ends with 4096 free.
    std::size_t amount = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), free - bytes));
    if (::write(fd, block.data(), amount) <= 0) break;  // the disk is full
  }
  ::close(fd);
}

void SmallDisk::unfill() { std::filesystem::remove(path_ / "filling"); }

}  // namespace lumora::test
