#include "backend/Screenshot.h"

#include <stb_image_write.h>  // Debian's libstb holds the implementation

#include <cerrno>
#include <cstring>

#include "engine/files/WholeFile.h"

namespace lumora {

namespace {

/// Where stb hands the encoded picture: kept whole in memory, then written in one go.
void appendTo(void* png, void* data, int size) {
  static_cast<std::string*>(png)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string writePng(const std::filesystem::path& file, const Image& image) {
  if (image.width < 1 || image.height < 1) return "no picture was drawn";
  std::string png;
  if (!stbi_write_png_to_func(&appendTo, &png, image.width, image.height, 3, image.rgb.data(), image.width * 3)) {
    return std::strerror(ENOMEM);  // stb fails only when it cannot get memory
  }
  return writeFileWhole(file, png);
}

}  // namespace lumora
