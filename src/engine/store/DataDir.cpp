#include "engine/store/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/store/StoreError.h"

namespace lumora {

namespace {

constexpr const char* kAppDir = "lumora";

// How often a holder that may wait asks for the lock again.
constexpr std::chrono::milliseconds kRetryInterval{10};

// Longest command line shown for a lock's holder.
constexpr std::size_t kMaxShownCommandLine = 120;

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
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  std::filesystem::path p(found->pw_dir);
  return p.is_absolute() ? p : std::filesystem::path{};
}

// A process's command line as one line of plain text: its arguments separated by spaces, each
// byte that is not printable ASCII shown as '?', so that it cannot drive the terminal.
std::string commandLine(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), {});
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  std::string shown;
  for (char c : raw.substr(0, kMaxShownCommandLine)) {
    shown += c == '\0' ? ' ' : (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  if (raw.size() > kMaxShownCommandLine) shown += "...";
  return shown.empty() ? "command line unknown" : shown;
}

}  // namespace

std::filesystem::path defaultDataDir() {
  if (auto xdg = absoluteFromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / kAppDir;
  auto home = absoluteFromEnv("HOME");
  if (home.empty()) home = homeFromPasswd();
  if (home.empty()) return {};
  return home / ".local" / "share" / kAppDir;
}

std::optional<DataDirLock> DataDirLock::tryAcquire(const std::filesystem::path& dataDir,
                                                   std::chrono::milliseconds patience) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) throw StoreError("cannot create the data directory " + dataDir.string() + ": " + ec.message());

  int fd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    throw StoreError("cannot open the data directory " + dataDir.string() + ": " + std::strerror(errno));
  }
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return DataDirLock(fd, dataDir);
    int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
      ::close(fd);
      if (err == EWOULDBLOCK) return std::nullopt;
      throw StoreError("cannot lock the data directory " + dataDir.string() + ": " + std::strerror(err));
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

std::string DataDirLock::holder(const std::filesystem::path& dataDir) {
  struct stat dir {};
  if (::stat(dataDir.c_str(), &dir) != 0) return {};
  // Each line: "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10954220 0 EOF", the device in hex and the
  // inode in decimal; a waiting lock has "->" after the number and is skipped.
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major == ::major(dir.st_dev) && minor == ::minor(dir.st_dev) && inode == dir.st_ino) {
      return "process " + std::to_string(pid) + " (" + commandLine(pid) + ")";
    }
  }
  return {};
}

DataDirLock::DataDirLock(int fd, std::filesystem::path dir) : fd_(fd), dir_(std::move(dir)) {}

DataDirLock::DataDirLock(DataDirLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    dir_ = std::move(other.dir_);
  }
  return *this;
}

// Closing the only descriptor of the open file description releases the flock.
DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace lumora
