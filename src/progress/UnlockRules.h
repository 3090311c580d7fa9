#pragma once
// The unlock rules of the six cars of each track, written once. The shop's buttons, its lock
// icons, the car spawner and the unlock notices all ask here, so a rule cannot differ between
// them. Car 1 has no rule; every other car unlocks when one saved value passes its test.

#include <array>

#include "game/Track.h"

namespace lumora {

class SaveStore;

enum class UnlockTest {
  AtLeast,     ///< the saved value is greater than or equal to the threshold
  EqualToOne,  ///< the saved flag is exactly 1 (any other value, 2 included, counts as not set)
};

struct CarRule {
  const char* key = nullptr;  ///< the saved value tested; nullptr: no rule, always unlocked
  UnlockTest test = UnlockTest::AtLeast;
  float threshold = 0;  ///< for AtLeast: the least value that unlocks
};

inline constexpr int kCarCount = 6;  ///< cars per track, numbered 1 to 6

template <class Track>
struct UnlockRules;

template <>
struct UnlockRules<Track1> {
  static constexpr std::array<CarRule, kCarCount> cars = {{
      {},                                           // 1: the original red car
      {"snowmenSmashed", UnlockTest::AtLeast, 10},  // 2: snowy car
      {"totalDrived", UnlockTest::AtLeast, 20000},  // 3: travel van
      {"totalDrived", UnlockTest::AtLeast, 40000},  // 4: rock van
      {"ennatys4", UnlockTest::AtLeast, 800},       // 5: firework pickup, record at level 4
      {"giftOpened", UnlockTest::EqualToOne, 0},    // 6: triangle truck, the secret gift
  }};
};

template <>
struct UnlockRules<Track2> {
  static constexpr std::array<CarRule, kCarCount> cars = {{
      {},                                              // 1: the original city car
      {"presentsCollected", UnlockTest::AtLeast, 10},  // 2: Santa's sledge
      {"totalDrived", UnlockTest::AtLeast, 60000},     // 3: snowplow
      {"totalDrived", UnlockTest::AtLeast, 80000},     // 4: hippie van
      {"ennatys7", UnlockTest::AtLeast, 1200},         // 5: Rapsu, record at level 3 in the city
      {"nearMisses", UnlockTest::AtLeast, 10},         // 6: Initial P
  }};
};

/// A saved count (a counter, the total, a record) as the game shows it and counts on from it.
/// Only a changed or damaged store holds one that is no count: NaN, and a negative count so
/// large that adding 1 no longer moves it (-Infinity among them), read as 0, nothing yet, so that
/// counting starts again; +Infinity reads as the largest float. Every other value, negative ones
/// included, is read as it is.
float savedCount(const SaveStore& store, const char* key);

/// Whether the rule holds for the value saved now (a count as savedCount reads it).
bool ruleHolds(const CarRule& rule, const SaveStore& store);

/// Whether car `car` of the track is unlocked now. A number outside 1..6 or not whole names no
/// car and is never unlocked.
template <class Track>
bool carUnlocked(float car, const SaveStore& store) {
  for (int n = 1; n <= kCarCount; ++n) {
    if (car == static_cast<float>(n)) return ruleHolds(UnlockRules<Track>::cars[n - 1], store);
  }
  return false;
}

/// Whether every car of the track is unlocked now.
template <class Track>
bool allCarsUnlocked(const SaveStore& store) {
  for (const CarRule& rule : UnlockRules<Track>::cars) {
    if (!ruleHolds(rule, store)) return false;
  }
  return true;
}

}  // namespace lumora
