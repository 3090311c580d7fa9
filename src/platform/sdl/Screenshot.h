#pragma once
// Writes output files all or nothing, among them a captured frame as a PNG file.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/sdl/Renderer.h"

namespace lumora {

/// Writes `bytes` to `file` all or nothing: they go into a new file beside it, which is flushed
/// to the disk and only then renamed to `file`, so a full or failing disk leaves no part of them
/// under the name, and whatever stood there before. Through a link, they replace the file the
/// link points to; a pipe, device or folder there is refused. Returns why the file could not be
/// written, or "" when it was.
std::string writeFileWhole(const std::filesystem::path& file, std::string_view bytes);

/// Writes `image` to `file` as a PNG, all or nothing as writeFileWhole does. Returns why it could
/// not be written, or "" when it was.
std::string writePng(const std::filesystem::path& file, const Image& image);

}  // namespace lumora
