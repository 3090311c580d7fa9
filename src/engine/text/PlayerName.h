#pragma once
// The rule for a player's name on an online board, one for both sides: the game refuses a name
// before it sends it, and the board refuses it again on arrival, with the same words (marked
// for translation: the game shows them in the player's language, the board in English).

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/text/Translate.h"
#include "engine/text/Utf8.h"

namespace lumora {

/// Characters a name may not hold: controls, bidirectional marks, embeddings, overrides and
/// isolates, zero-width ones and line separators, which would let a name hide or reorder what
/// the board's other names show.
inline bool forbiddenInName(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F)  // C0, DEL and C1 controls
         || (c >= 0x202A && c <= 0x202E)       // bidirectional embeddings and overrides
         || (c >= 0x2066 && c <= 0x2069)       // bidirectional isolates
         || c == 0x200E || c == 0x200F         // left-to-right and right-to-left marks
         || (c >= 0x200B && c <= 0x200D)       // zero-width space, non-joiner, joiner
         || c == 0x2060 || c == 0xFEFF         // word joiner, zero-width no-break space
         || c == 0x2028 || c == 0x2029;        // line and paragraph separators
}

/// What is wrong with `name` as a player's name, for the player to read, or "" when it is one:
/// 1 to 20 characters of UTF-8, not all of them spaces, none of them forbidden.
inline std::string playerNameProblem(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); ++characters) {
    std::optional<Utf8Char> c = decodeUtf8(name, i);
    if (!c) return trMark("The name is not UTF-8 text");
    if (forbiddenInName(c->code)) return trMark("The name may not hold control or invisible characters");
    i += c->length;
  }
  if (characters < 1 || characters > 20) return trMark("The name may have 1 to 20 characters");
  if (name.find_first_not_of(' ') == std::string_view::npos) return trMark("The name may not be only spaces");
  return "";
}

}  // namespace lumora
