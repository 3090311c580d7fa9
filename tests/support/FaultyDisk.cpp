#include "support/FaultyDisk.h"

#include <stdexcept>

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

int FaultyDisk::sync(sqlite3_file* file, int flags) {
  if (active->fault_ == Fault::FlushError) return SQLITE_IOERR_FSYNC;
  return realOf(file).xSync(file, flags);
}

}  // namespace lumora::test
