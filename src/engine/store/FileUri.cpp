/*
 * Percent-encodes an absolute path byte by byte, leaving letters, digits and "/-._~" as they are.
 */
#include "engine/store/FileUri.h"

#include <cctype>
#include <string_view>

namespace lumora {

std::string uriPath(const std::filesystem::path& p) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned keeps bytes above 0x7F valid for isalnum and the kHex index.
  for (unsigned char c : std::filesystem::absolute(p).string()) {
    if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first: '?' is 0x3F and becomes "%3F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace lumora
