/*
 * Samples a closed polygon with rounded corners into straight pieces, then answers questions about
 * the loop from those samples. build() fits an arc to each corner, and emits samples whose
 * distance is the summed length of the pieces before them. Each sample's curvature describes the
 * piece that starts there, and the last piece runs back to the first sample. The queries depend on
 * this layout: distances never decrease, the first sample is at 0, and a zero-curvature sample
 * follows each arc.
 */
#include "engine/road/RoadPath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace lumora {

namespace {

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

float flatLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

/// `v` turned by `radians` to the right (clockwise seen from above).
Vec3 turnRight(const Vec3& v, float radians) {
  // Heading (0, 1) in x and z turned by 90 degrees becomes (1, 0), which agrees with rightOf.
  float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c + v.z * s, 0, -v.x * s + v.z * c};
}

/// Signed angle from heading a to heading b, positive to the right, in (-pi, pi].
float turnAngle(const Vec3& a, const Vec3& b) { return std::atan2(dot(b, RoadPath::rightOf(a)), dot(a, b)); }

std::string cornerName(std::size_t i) { return "corner " + std::to_string(i); }

}  // namespace

// Works in three passes: side directions and lengths, then one arc per corner, then samples. An
// empty path comes back for too few corners, a wrong number of radii or two neighbouring corners
// in one place; an oversized radius is only reduced.
RoadPath RoadPath::build(const std::vector<Vec3>& corners, const std::vector<float>& radii,
                         std::vector<std::string>& problems, float degreesPerStep) {
  RoadPath path;
  const std::size_t n = corners.size();
  if (n < 3) {
    problems.push_back("a road needs at least 3 corners, it has " + std::to_string(n));
    return path;
  }
  if (radii.size() != n) {
    problems.push_back("a road needs one radius per corner: " + std::to_string(n) + " corners, " +
                       std::to_string(radii.size()) + " radii");
    return path;
  }
  std::vector<Vec3> dirIn(n), dirOut(n);
  std::vector<float> sideIn(n), sideOut(n);
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 d = flat(corners[(i + 1) % n] - corners[i]);
    float len = flatLength(d);
    // Checked before the division below, which needs a side of real length to give a direction.
    if (len < 1e-4f) {
      problems.push_back(cornerName(i) + " and " + cornerName((i + 1) % n) + " are at the same place");
      return path;
    }
    dirOut[i] = d / len;
    dirIn[(i + 1) % n] = dirOut[i];
    sideOut[i] = len;
    sideIn[(i + 1) % n] = len;
  }
  // Each corner's arc: where it leaves the side before it and joins the side after it.
  struct Arc {
    Vec3 start, end;
    float angle, radius;
  };
  std::vector<Arc> arcs(n);
  float totalTurn = 0;
  for (std::size_t i = 0; i < n; ++i) {
    float angle = turnAngle(dirIn[i], dirOut[i]);
    totalTurn += angle;
    float r = std::max(radii[i], 0.0f);
    // An arc of radius r touches both sides at r * tan(angle / 2) from the corner. For a 90 degree
    // corner the tangent is 1, so radius 20 reaches 20; between sides of 40 and 30 the room is 15,
    // and the radius is cut to 15.
    float half = std::tan(std::fabs(angle) / 2);
    float reach = r * half;
    float room = std::min(sideIn[i], sideOut[i]) / 2;  // each side is shared with the next corner
    if (reach > room) {
      float fits = half > 0 ? room / half : r;
      problems.push_back(cornerName(i) + ": radius " + std::to_string(radii[i]) + " does not fit its sides; " +
                         std::to_string(fits) + " used");
      r = fits;
      reach = room;
    }
    arcs[i] = {corners[i] - dirIn[i] * reach, corners[i] + dirOut[i] * reach, angle, r};
  }
  path.turning_ = totalTurn >= 0 ? 1.0f : -1.0f;

  // The lower limit keeps the step above zero, since the arc's angle is divided by it.
  const float step = std::max(degreesPerStep, 0.1f) * std::numbers::pi_v<float> / 180;
  // The length is advanced before the sample is stored, so its distance includes the piece leading
  // to it. Arcs are measured along their chords, which keeps distances in step with the straight
  // pieces that nearest() and at() work on.
  auto add = [&](const Vec3& p, const Vec3& t, float curvature) {
    Vec3 q = flat(p);
    if (!path.samples_.empty()) path.length_ += flatLength(q - path.samples_.back().position);
    path.samples_.push_back({q, t, path.length_, curvature});
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Arc& a = arcs[i];
    if (a.radius <= 0 || std::fabs(a.angle) < 1e-5f) {
      add(corners[i], dirOut[i], 0);  // a sharp corner (or none)
      continue;
    }
    float sign = a.angle > 0 ? 1.0f : -1.0f;
    // The centre lies square to the incoming side, to the right for a right turn and to the left
    // otherwise.
    Vec3 centre = a.start + rightOf(dirIn[i]) * (a.radius * sign);
    // Rounded up so that no piece turns more than `step`: 100 degrees in steps of 3 gives 34
    // pieces of about 2.94 degrees.
    int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(a.angle) / step)));
    for (int k = 0; k < steps; ++k) {
      float turned = a.angle * static_cast<float>(k) / static_cast<float>(steps);
      Vec3 spoke = turnRight(a.start - centre, turned);
      add(centre + spoke, turnRight(dirIn[i], turned), sign / a.radius);
    }
    // The arc loop stops one short of its end because this sample is the end, with curvature 0. It
    // also keeps two arcs apart in bends() when they meet in the middle of a side and the straight
    // between them has no length.
    add(a.end, dirOut[i], 0);  // the straight to the next corner starts here
  }
  // Close the loop: the last piece runs back to the first sample.
  path.length_ += flatLength(path.samples_.front().position - path.samples_.back().position);
  return path;
}

float RoadPath::minRadius() const {
  float r = std::numeric_limits<float>::infinity();
  for (const RoadSample& s : samples_) {
    if (s.curvature != 0) r = std::min(r, 1 / std::fabs(s.curvature));
  }
  return r;
}

// Gathers each run of non-zero curvature into one bend. No bend crosses the loop's join, since
// build() starts with corner 0's first sample and ends on one with curvature 0.
std::vector<RoadPath::Bend> RoadPath::bends() const {
  std::vector<Bend> out;
  bool inArc = false;  // the sample before was on the same arc
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const RoadSample& s = samples_[i];
    float end = i + 1 < samples_.size() ? samples_[i + 1].distance : length_;
    if (s.curvature == 0) {
      inArc = false;
    } else if (inArc) {
      out.back().end = end;
    } else {
      out.push_back({s.distance, end, 1 / std::fabs(s.curvature), s.curvature > 0 ? 1.0f : -1.0f});
      inArc = true;
    }
  }
  return out;
}

int RoadPath::nearestBend(float distance) const {
  std::vector<Bend> all = bends();
  if (all.empty()) return -1;
  // fmod keeps the sign, so a negative distance needs one more length: -5 on a loop of 100 becomes
  // 95.
  float d = std::fmod(distance, length_);
  if (d < 0) d += length_;
  int best = -1;
  float bestGap = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Along the loop both ways to the arc, zero inside it.
    float before = std::fmod(all[i].start - d + length_, length_), after = std::fmod(d - all[i].end + length_, length_);
    // For a bend at 10–20 on a loop of 100 and d = 95, the way forward is 15 and the way back 75,
    // so the gap is 15. On a tie the earlier bend wins.
    float gap = d >= all[i].start && d <= all[i].end ? 0 : std::min(before, after);
    if (gap < bestGap) {
      bestGap = gap;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Projects the place onto each piece in turn and keeps the closest point, so the cost grows with
// the number of samples. An empty path gives an all-zero result.
RoadPath::Nearest RoadPath::nearest(const Vec3& place) const {
  Nearest best{};
  if (empty()) return best;
  Vec3 p = flat(place);
  float bestSq = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const RoadSample& a = samples_[i];
    const Vec3& b = samples_[(i + 1) % samples_.size()].position;
    Vec3 ab = b - a.position;
    float lenSq = dot(ab, ab);
    // Clamping keeps the point on the piece; a piece without length counts as its start point.
    float t = lenSq > 0 ? std::clamp(dot(p - a.position, ab) / lenSq, 0.0f, 1.0f) : 0.0f;
    Vec3 q = a.position + ab * t;
    Vec3 d = p - q;
    float dSq = dot(d, d);
    if (dSq < bestSq) {
      bestSq = dSq;
      Vec3 tangent = lenSq > 0 ? ab / std::sqrt(lenSq) : a.tangent;
      // For a piece from (0, 0) to (10, 0) and a place at (4, -3) in x and z, t is 0.4, the
      // distance along it 4 and the offset +3, to the right.
      best = {q, tangent, a.distance + std::sqrt(lenSq) * t, dot(d, rightOf(tangent)), a.curvature};
    }
  }
  return best;
}

RoadSample RoadPath::at(float distance) const {
  if (empty()) return {};
  float d = std::fmod(distance, length_);
  if (d < 0) d += length_;
  // Finds the first sample beyond d. It is never the first one, whose distance is 0, so stepping
  // back one is valid. Of several samples at the same distance the last is used, which skips
  // pieces without length.
  auto next = std::upper_bound(samples_.begin(), samples_.end(), d,
                               [](float v, const RoadSample& s) { return v < s.distance; });
  const RoadSample& a = *(next - 1);
  const RoadSample& b = next == samples_.end() ? samples_.front() : *next;
  // Past the last sample the piece ends at length_, not at the first sample's distance of 0. With
  // samples at 0, 10 and 25 and a length of 40, d = 35 lies 10 / 15 of the way along the closing
  // piece.
  float span = (next == samples_.end() ? length_ : b.distance) - a.distance;
  float t = span > 0 ? (d - a.distance) / span : 0;
  Vec3 ab = b.position - a.position;
  float len = flatLength(ab);
  return {a.position + ab * t, len > 0 ? ab / len : a.tangent, d, a.curvature};
}

}  // namespace lumora
