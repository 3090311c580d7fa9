#pragma once
// The engine's one random generator. Seeded once per launch (--seed N makes a run repeatable);
// components reach it through World::random().

#include <array>
#include <cstdint>
#include <random>

#include "engine/math/Vec3.h"

namespace lumora {

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}

  /// A whole number in [low, high); `low` itself when the range is empty.
  int range(int low, int high);
  /// A float in [low, high].
  float range(float low, float high);
  /// A float in [0, 1].
  float value() { return range(0.0f, 1.0f); }
  /// A point inside the sphere of radius 1 (uniform over its volume).
  Vec3 insideUnitSphere();
  /// A point inside the circle of radius 1 (uniform over its area).
  Vec2 insideUnitCircle();

  /// The generator's whole state: its words, then its place among them.
  static constexpr std::size_t kStateWords = std::mt19937_64::state_size + 1;
  std::array<std::uint64_t, kStateWords> state() const;
  /// Puts a state() back; false (and nothing changed) for one no generator can be in.
  bool setState(const std::array<std::uint64_t, kStateWords>& words);

 private:
  std::mt19937_64 engine_;
};

}  // namespace lumora
