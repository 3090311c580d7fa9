#include "platform/sdl/Screenshot.h"

#include <stb_image_write.h>  // Debian's libstb holds the implementation

namespace lumora {

bool writePng(const std::filesystem::path& file, const Image& image) {
  if (image.width < 1 || image.height < 1) return false;
  return stbi_write_png(file.c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3) != 0;
}

}  // namespace lumora
