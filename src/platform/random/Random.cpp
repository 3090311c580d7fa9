#include "platform/random/Random.h"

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

}  // namespace lumora
