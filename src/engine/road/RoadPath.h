#pragma once
// The centre line of a closed road, as geometry: a polygon of corners, each rounded by an arc of
// its own radius, sampled into straight pieces (arcs in steps of a few degrees). It answers where
// a distance along the road is, and which point of the road is nearest to a place, with the
// signed offset from the centre line (positive to the right of the driving direction) and the
// curvature there. Flat, in the x–z plane of the road's own object; y is ignored.
//
// Frame: left-handed, y up, so "right" of a heading (x, z) is (z, -x), and a right turn is
// clockwise seen from above.

#include <string>
#include <vector>

#include "engine/math/Vec3.h"

namespace lumora {

struct RoadSample {
  Vec3 position;    ///< on the centre line
  Vec3 tangent;     ///< unit, the driving direction
  float distance;   ///< along the centre line from the first sample
  float curvature;  ///< of the piece that starts here: 1/radius, positive turning right, 0 straight
};

class RoadPath {
 public:
  /// Builds the path through `corners` (at least 3, in driving order, closed) with `radii[i]` at
  /// corner i (0: a sharp corner). A radius too large for its two sides is reduced to fit and
  /// said in `problems`, as is anything else wrong (then the path may be empty).
  static RoadPath build(const std::vector<Vec3>& corners, const std::vector<float>& radii,
                        std::vector<std::string>& problems, float degreesPerStep = 3);

  bool empty() const { return samples_.size() < 2; }
  const std::vector<RoadSample>& samples() const { return samples_; }
  float length() const { return length_; }
  /// The smallest arc radius (infinity when there is no arc).
  float minRadius() const;

  /// One rounded corner as built: where its arc starts and ends along the centre line, its
  /// radius (after any reduction to fit its sides) and its side (+1 right, -1 left).
  struct Bend {
    float start, end, radius, side;
  };
  /// Every arc of the loop, in driving order.
  std::vector<Bend> bends() const;
  /// The index in bends() of the bend nearest along the road to `distance` (the stretch of road
  /// each bend answers for runs to the middles of the straights on either side); -1 without bends.
  int nearestBend(float distance) const;
  /// +1 when the loop turns right overall (clockwise seen from above), -1 when left.
  float turning() const { return turning_; }

  struct Nearest {
    Vec3 point;       ///< on the centre line
    Vec3 tangent;     ///< driving direction there
    float distance;   ///< along the centre line
    float offset;     ///< from the centre line to the place, positive to the right
    float curvature;  ///< of the piece, as in RoadSample
  };
  Nearest nearest(const Vec3& place) const;
  /// The centre line `distance` along it (wrapping round the loop).
  RoadSample at(float distance) const;

  /// Right of a heading in the x–z plane.
  static Vec3 rightOf(const Vec3& heading) { return {heading.z, 0, -heading.x}; }

 private:
  std::vector<RoadSample> samples_;  // the loop closes from the last back to the first
  float length_ = 0;
  float turning_ = 1;
};

}  // namespace lumora
