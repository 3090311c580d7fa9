#pragma once
// Writes a captured frame as a PNG file.

#include <filesystem>

#include "platform/sdl/Renderer.h"

namespace lumora {

/// Writes `image` to `file`; returns false when the file cannot be written.
bool writePng(const std::filesystem::path& file, const Image& image);

}  // namespace lumora
