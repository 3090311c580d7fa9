#pragma once
// The one reader of UTF-8 sequences: data files, saved keys and input scripts all decide with it
// what well-formed text is.

#include <cstddef>
#include <optional>
#include <string_view>

namespace lumora {

/// One character of UTF-8 text: how many bytes it takes and the code point they encode.
struct Utf8Char {
  std::size_t length;
  char32_t code;
};

/// The character starting at `s[i]`, or nothing when the bytes there are not one well-formed
/// sequence (a stray continuation byte, a cut-off or overlong sequence, a surrogate, a value past
/// U+10FFFF).
inline std::optional<Utf8Char> decodeUtf8(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return Utf8Char{1, lead};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || i + length > s.size()) return std::nullopt;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Utf8Char{length, code};
}

}  // namespace lumora
