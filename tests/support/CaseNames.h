#pragma once
// Names for the rows of a table of cases run as parameterised tests, so that each row is its own
// ctest entry and a failing one says which case it was.

#include <cctype>
#include <string>
#include <string_view>

namespace lumora::test {

/// "a negative road width" -> "a_negative_road_width": letters and digits kept, every other run
/// of bytes one '_', cut to `limit` characters, as a test name must be.
inline std::string caseName(std::string_view text, std::size_t limit = 48) {
  std::string name;
  for (char c : text) {
    if (name.size() >= limit) break;
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

/// A row without a name of its own: its index, then a tag from its text ("3_unknown_field").
inline std::string caseName(std::size_t index, std::string_view tag) {
  std::string name = caseName(tag);
  return std::to_string(index) + (name.empty() ? "" : "_" + name);
}

}  // namespace lumora::test
