#include "engine/ui/NumberText.h"

#include <cmath>
#include <cstdio>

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
  std::string out = digits.substr(0, first);
  for (std::size_t i = first; i < digits.size(); ++i) {
    if (i > first && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ordinalText(int place) {
  int tens = place % 100, ones = place % 10;
  const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                       : ones == 1                ? "st"
                       : ones == 2                ? "nd"
                       : ones == 3                ? "rd"
                                                  : "th";
  return groupedNumberText(static_cast<float>(place)) + suffix;
}

}  // namespace lumora
