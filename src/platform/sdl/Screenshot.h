#pragma once
// Writes a captured frame as a PNG file.

#include <filesystem>
#include <string>

#include "platform/sdl/Renderer.h"

namespace lumora {

/// Writes `image` to `file` all or nothing: the picture goes into a new file beside it, which
/// is flushed to the disk and only then renamed to `file`, so a full or failing disk leaves no
/// part of a picture under the name, and whatever stood there before. Through a link, the
/// picture replaces the file the link points to. Returns why it could not be written, or ""
/// when it was.
std::string writePng(const std::filesystem::path& file, const Image& image);

}  // namespace lumora
