#include "platform/sdl/Screenshot.h"

#include <fcntl.h>
#include <stb_image_write.h>  // Debian's libstb holds the implementation
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumora {

namespace {

/// Where stb hands the encoded picture: the file, every byte of it, or the first error.
struct FileSink {
  int fd;
  int error = 0;  // errno of the first failed write

  static void write(void* self, void* data, int size) {
    auto& sink = *static_cast<FileSink*>(self);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && sink.error == 0) {
      ssize_t n = ::write(sink.fd, bytes, static_cast<std::size_t>(size));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) sink.error = errno;
      if (n <= 0) break;
      bytes += n;
      size -= static_cast<int>(n);
    }
    if (size > 0 && sink.error == 0) sink.error = EIO;
  }
};

}  // namespace

std::string writePng(const std::filesystem::path& file, const Image& image) {
  if (image.width < 1 || image.height < 1) return "no picture was drawn";
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(file, ec);
  if (ec) target = file;  // a new name
  std::filesystem::path part = target;
  part += ".part-" + std::to_string(getpid());  // the same folder, so the rename cannot cross disks

  struct stat existing {};
  bool replacing = stat(target.c_str(), &existing) == 0;
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  if (replacing) fchmod(fd, existing.st_mode & 07777);  // the new picture keeps the old one's permissions

  FileSink sink{fd};
  int error = 0;
  if (!stbi_write_png_to_func(&FileSink::write, &sink, image.width, image.height, 3, image.rgb.data(),
                              image.width * 3)) {
    error = ENOMEM;  // stb fails only when it cannot get memory
  }
  if (!error) error = sink.error;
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
