/*
 * Decides a car's rule from one saved float, read anew on each call, with a threshold compared
 * against the repaired count.
 */
#include "progress/UnlockRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/store/SaveStore.h"

namespace lumora {

float savedCount(const SaveStore& store, const char* key) {
  const float value = store.readFloat(key);
  // -1e9 + 1 rounds back to -1e9 in a float, so counting could never climb from there.
  if (std::isnan(value) || (value < 0 && value + 1 == value)) return 0;
  return std::min(value, std::numeric_limits<float>::max());
}

bool ruleHolds(const CarRule& rule, const SaveStore& store) {
  if (!rule.key) return true;
  switch (rule.test) {
    case UnlockTest::AtLeast:
      return savedCount(store, rule.key) >= rule.threshold;
    case UnlockTest::EqualToOne:
      return store.readFloat(rule.key) == 1.0f;
  }
  return false;
}

}  // namespace lumora
