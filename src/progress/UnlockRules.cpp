#include "progress/UnlockRules.h"

#include "platform/store/SaveStore.h"

namespace lumora {

bool ruleHolds(const CarRule& rule, const SaveStore& store) {
  if (!rule.key) return true;
  float value = store.readFloat(rule.key);
  switch (rule.test) {
    case UnlockTest::AtLeast:
      return value >= rule.threshold;
    case UnlockTest::EqualToOne:
      return value == 1.0f;
  }
  return false;
}

}  // namespace lumora
