#include "engine/ui/NumberText.h"

#include <cmath>
#include <cstdio>

#include "engine/text/Translate.h"

namespace lumora {

std::string numberText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // %G with precision 7 is exactly the rule: fixed form for exponents -5 < e < 7, exponent form
  // otherwise with at least two exponent digits, trailing zeros dropped.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
  return buf;
}

std::string groupedNumberText(float value) {
  std::string digits = numberText(value);
  if (digits.find_first_not_of("-0123456789") != std::string::npos) return digits;
  const std::size_t first = digits[0] == '-' ? 1 : 0;
  // TRANSLATORS: the mark between the thousands of a number, "1,234": write the one your
  // language uses ("." in German, a no-break space U+00A0 in Finnish, Swedish and French).
  const std::string separator = trc("thousands separator", ",");
  std::string out = digits.substr(0, first);
  for (std::size_t i = first; i < digits.size(); ++i) {
    if (i > first && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::string ordinalText(int place) {
  // English picks among four endings; a language with one form gives the same to all four.
  // TRANSLATORS: a place on the board, as in "21st of 340"; {n} is the number. The five
  // messages are for places ending in 1, 2, 3 and the rest (11, 12 and 13 take the last); the
  // first place has one of its own, for the languages that write it otherwise ("1er", "21e").
  int tens = place % 100, ones = place % 10;
  const char* pattern = place == 1                   ? trc("place 1", "{n}st")
                        : (tens >= 11 && tens <= 13) ? trc("place ending in another digit", "{n}th")
                        : ones == 1                  ? trc("place ending in 1", "{n}st")
                        : ones == 2                  ? trc("place ending in 2", "{n}nd")
                        : ones == 3                  ? trc("place ending in 3", "{n}rd")
                                                     : trc("place ending in another digit", "{n}th");
  return fillIn(pattern, {{"n", groupedNumberText(static_cast<float>(place))}});
}

}  // namespace lumora
