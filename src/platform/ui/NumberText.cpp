#include "platform/ui/NumberText.h"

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

}  // namespace lumora
