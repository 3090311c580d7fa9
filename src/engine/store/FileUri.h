#pragma once
// File paths written into URIs: SQLite opens a database by a file: URI, and a browser opens the
// game's own pages by a file:// address.

#include <filesystem>
#include <string>

namespace lumora {

/// `p`, made absolute, as the path part of a file: URI, with the characters that URIs reserve
/// escaped so that a folder named "a?b#c" still means itself.
std::string uriPath(const std::filesystem::path& p);

}  // namespace lumora
