#pragma once
// A real, small disk for one test: a tmpfs of a given size mounted on a fresh folder, unmounted
// with everything on it afterwards. Mounting needs root (or CAP_SYS_ADMIN); where it is not
// allowed, mounted() is false and whyNot() says why, for the test's skip message.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace lumora::test {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      whyNot_ = "cannot mount a tmpfs for a full disk (" + std::string(std::strerror(errno)) + "; it needs root)";
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return whyNot_; }
  const std::filesystem::path& path() const { return dir_.path(); }

  /// Writes a file "filler" until the disk takes no more.
  void fill() const {
    int fd = open((path() / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::vector<char> block(4096, 'x');
    for (std::size_t size = block.size(); fd >= 0 && size > 0; size /= 2) {
      while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    if (fd >= 0) close(fd);
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace lumora::test
