/*
 * Draws thousands of values from seeded generators and checks them against exact limits: every
 * whole number a range can give, and points inside the unit sphere and circle, identical for equal
 * seeds.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/random/Random.h"

namespace lumora {
namespace {

TEST(Random, WholeNumbersCoverTheHalfOpenRangeOnly) {
  Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(r.range(5, 10));
  EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(r.range(3, 3), 3) << "an empty range gives its lower bound";
  EXPECT_EQ(r.range(4, 1), 4);
}

TEST(Random, PointsFallInsideTheUnitSphereAndCircleAndRepeatForASeed) {
  Random a(42), b(42);
  float maxZ = 0;
  for (int i = 0; i < 2000; ++i) {
    Vec3 p = a.insideUnitSphere();
    EXPECT_LE(dot(p, p), 1.0f);
    EXPECT_EQ(p, b.insideUnitSphere());
    maxZ = std::max(maxZ, p.z);
    Vec2 c = a.insideUnitCircle();
    EXPECT_LE(c.x * c.x + c.y * c.y, 1.0f);
    // Drawn and thrown away so that b uses up the same part of its sequence as a; otherwise the
    // next sphere points would differ.
    b.insideUnitCircle();
  }
  EXPECT_GT(maxZ, 0.9f) << "the whole volume is used, not a flattened part of it";
}

}  // namespace
}  // namespace lumora
