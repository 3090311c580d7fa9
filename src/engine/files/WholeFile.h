#pragma once
// Writing output files so that a full or failing disk never passes for success.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumora {

/// Writes every byte to the descriptor `fd`, going on after interruptions and short writes.
/// Returns the errno of the first failure (EIO where nothing more would go), or 0.
int writeAll(int fd, std::string_view bytes);

/// Writes `bytes` to `file` all or nothing: they go into a new file beside it, which is flushed
/// to the disk and only then renamed to `file`, so a full or failing disk leaves no part of them
/// under the name, and whatever stood there before. Through a link, they replace the file the
/// link points to, unless `links` is Refuse: then a link there is refused, and one planted while
/// writing is replaced, never followed. A pipe, device or folder there is refused. Returns why
/// the file could not be written, or "" when it was.
enum class Links { Follow, Refuse };
std::string writeFileWhole(const std::filesystem::path& file, std::string_view bytes, Links links = Links::Follow);

}  // namespace lumora
