/*
 * Works out the folder for the game's data and lets one holder at a time claim such a folder. The
 * path comes from the environment or, failing that, the password database, and is empty when
 * neither gives an absolute one. The claim is an flock on a file inside the folder, and it lasts
 * as long as the DataDirLock that owns the descriptor.
 */
#include "platform/store/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/store/StoreError.h"

namespace lumora {

namespace {

constexpr const char* kAppDir = "lumora";
constexpr const char* kLockFileName = "lumora.lock";

// Unset, empty and relative values all give an empty path, so the result never depends on the
// working directory.
std::filesystem::path absoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  std::filesystem::path p(value);
  return p.is_absolute() ? p : std::filesystem::path{};
}

// HOME is missing in some service and cron environments; the password database still knows
// where the account's home is.
std::filesystem::path homeFromPasswd() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error here: the call returns 0 and leaves found null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  std::filesystem::path p(found->pw_dir);
  return p.is_absolute() ? p : std::filesystem::path{};
}

}  // namespace

// With XDG_DATA_HOME=/data this gives /data/lumora; with only HOME=/home/u,
// /home/u/.local/share/lumora.
std::filesystem::path defaultDataDir() {
  if (auto xdg = absoluteFromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / kAppDir;
  auto home = absoluteFromEnv("HOME");
  if (home.empty()) home = homeFromPasswd();
  if (home.empty()) return {};
  return home / ".local" / "share" / kAppDir;
}

std::optional<DataDirLock> DataDirLock::tryAcquire(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) throw StoreError("cannot create the data directory " + dataDir.string() + ": " + ec.message());

  auto file = dataDir / kLockFileName;
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor and holding the
  // lock on after this process closes it.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    throw StoreError("cannot open the lock file " + file.string() + ": " + std::strerror(errno));
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::nullopt;
    throw StoreError("cannot lock " + file.string() + ": " + std::strerror(err));
  }
  return DataDirLock(fd, std::move(file));
}

DataDirLock::DataDirLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}

// The -1 left behind stops the moved-from object's destructor from closing the descriptor.
DataDirLock::DataDirLock(DataDirLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), file_(std::move(other.file_)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    file_ = std::move(other.file_);
  }
  return *this;
}

// Closing the only descriptor of the open file description releases the flock.
DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace lumora
