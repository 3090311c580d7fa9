#include "engine/random/Random.h"

#include <algorithm>
#include <sstream>

namespace lumora {

int Random::range(int low, int high) {
  if (high <= low) return low;
  return std::uniform_int_distribution<int>(low, high - 1)(engine_);
}

float Random::range(float low, float high) {
  if (!(high > low)) return low;
  return std::uniform_real_distribution<float>(low, high)(engine_);
}

Vec3 Random::insideUnitSphere() {
  // Rejection from the enclosing cube: uniform, and no trigonometry to bias it.
  for (;;) {
    Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (dot(p, p) <= 1.0f) return p;
  }
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

// The standard library writes and reads an engine's state as text: its words, then its place.
std::array<std::uint64_t, Random::kStateWords> Random::state() const {
  std::stringstream text;
  text << engine_;
  std::array<std::uint64_t, kStateWords> words{};
  for (std::uint64_t& w : words) text >> w;
  return words;
}

bool Random::setState(const std::array<std::uint64_t, kStateWords>& words) {
  if (words.back() > std::mt19937_64::state_size) return false;
  if (std::all_of(words.begin(), words.end() - 1, [](std::uint64_t w) { return w == 0; })) return false;
  std::stringstream text;
  for (std::uint64_t w : words) text << w << ' ';
  std::mt19937_64 engine;
  if (!(text >> engine)) return false;
  engine_ = engine;
  return true;
}

}  // namespace lumora
