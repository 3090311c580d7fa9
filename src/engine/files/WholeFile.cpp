#include "engine/files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumora {

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string writeFileWhole(const std::filesystem::path& file, std::string_view bytes, Links links) {
  std::error_code ec;
  std::filesystem::path target = links == Links::Follow ? std::filesystem::canonical(file, ec) : file;
  if (ec) target = file;  // a new name
  struct stat existing {};
  bool replacing = (links == Links::Follow ? stat(target.c_str(), &existing) : lstat(target.c_str(), &existing)) == 0;
  if (replacing && S_ISLNK(existing.st_mode)) return "it is a link, and nothing is written through one";
  // A pipe or device would be replaced by a plain file under its name, which is not what was asked.
  if (replacing && !S_ISREG(existing.st_mode)) return "it is not a plain file";
  std::filesystem::path part = target;
  part += ".part-" + std::to_string(getpid());  // the same folder, so the rename cannot cross disks

  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  if (replacing) fchmod(fd, existing.st_mode & 07777);  // the new file keeps the old one's permissions

  int error = writeAll(fd, bytes);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(part.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    unlink(part.c_str());
    return std::strerror(error);
  }
  return "";
}

}  // namespace lumora
