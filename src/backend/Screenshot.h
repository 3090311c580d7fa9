#pragma once
// Writes a captured frame as a PNG file.

#include <filesystem>
#include <string>

#include "backend/Renderer.h"

namespace lumora {

/// Writes `image` to `file` as a PNG, all or nothing as writeFileWhole (engine/files) does. Returns why it could
/// not be written, or "" when it was.
std::string writePng(const std::filesystem::path& file, const Image& image);

}  // namespace lumora
