/*
 * Fills flat polygons by cutting off one corner triangle at a time. Both entry points build a
 * counter-clockwise list of indices and pass it to clipEars, so the points themselves are never
 * reordered. A hole is handled by joining it to the outer ring with a bridge walked in both
 * directions, which turns the two outlines into one. The sign of the cross product decides
 * orientation, convexity and containment throughout, so the winding must be right before clipping
 * starts.
 */
#include "engine/road/Triangulate.h"

#include <algorithm>
#include <numeric>

namespace lumora {

namespace {

// Positive when o, a, b turn counter-clockwise with x right and z up, zero when they lie on one
// line.
float cross(const Vec3& o, const Vec3& a, const Vec3& b) {
  return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

// Expects a, b, c counter-clockwise. Points on an edge do not count as inside, so an outline that
// merely touches the triangle does not block it.
bool strictlyInside(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  return cross(a, b, p) > 0 && cross(b, c, p) > 0 && cross(c, a, p) > 0;
}

bool samePlace(const Vec3& a, const Vec3& b) { return a.x == b.x && a.z == b.z; }

/// Ear clipping over `points[order]`, counter-clockwise; the order may pass a bridge twice.
std::vector<std::uint32_t> clipEars(const std::vector<Vec3>& points, std::vector<std::uint32_t> order) {
  // Each pass removes one corner or stops, so the loop ends. The square 0 1 2 3 first gives 3 0 1,
  // then the remaining 1 2 3.
  std::vector<std::uint32_t> out;
  while (order.size() > 3) {
    const std::size_t n = order.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n && !clipped; ++i) {
      std::uint32_t ia = order[(i + n - 1) % n], ib = order[i], ic = order[(i + 1) % n];
      const Vec3 &a = points[ia], &b = points[ib], &c = points[ic];
      if (cross(a, b, c) <= 0) continue;  // reflex or flat: not an ear
      bool empty = true;
      for (std::uint32_t j : order) {
        const Vec3& p = points[j];
        // A bridge puts the same point in the order twice, so an ear's corner can turn up again as
        // another entry; it must not count against its own ear.
        if (samePlace(p, a) || samePlace(p, b) || samePlace(p, c)) continue;
        if (strictlyInside(p, a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.insert(out.end(), {ia, ib, ic});
      // The neighbours ia and ic are now adjacent. `n` is stale after this, which is why the loop
      // must end on `clipped`.
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    if (!clipped) {
      // Only flat corners are left (collinear runs): drop one and go on.
      bool dropped = false;
      for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t m = order.size();
        // A flat corner spans no area, so it can go without a triangle.
        if (cross(points[order[(i + m - 1) % m]], points[order[i]], points[order[(i + 1) % m]]) == 0) {
          order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
          dropped = true;
          break;
        }
      }
      if (!dropped) break;  // not a simple polygon: leave the rest unfilled
    }
  }
  // The last three may lie on one line, and a shorter list fills nothing.
  if (order.size() == 3 && cross(points[order[0]], points[order[1]], points[order[2]]) > 0) {
    out.insert(out.end(), {order[0], order[1], order[2]});
  }
  return out;
}

}  // namespace

float signedArea2(const std::vector<Vec3>& polygon) {
  float a = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec3 &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    // Shoelace sum: the square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, twice its area.
    a += p.x * q.z - q.x * p.z;
  }
  return a;
}

std::vector<std::uint32_t> triangulate(const std::vector<Vec3>& polygon) {
  std::vector<std::uint32_t> order(polygon.size());
  std::iota(order.begin(), order.end(), 0u);
  // Reverses the indices only, so the triangles still refer to the caller's polygon.
  if (signedArea2(polygon) < 0) std::reverse(order.begin(), order.end());
  return clipEars(polygon, std::move(order));
}

std::vector<std::uint32_t> triangulateWithHole(const std::vector<Vec3>& outer, const std::vector<Vec3>& hole,
                                               std::vector<Vec3>& points) {
  points = outer;
  std::vector<std::uint32_t> ring(outer.size());
  std::iota(ring.begin(), ring.end(), 0u);
  if (signedArea2(outer) < 0) std::reverse(ring.begin(), ring.end());
  if (hole.size() < 3) return clipEars(points, ring);

  // The hole's rightmost corner sees the outer boundary straight to its right: bridge there.
  std::size_t h = 0;
  for (std::size_t i = 1; i < hole.size(); ++i) {
    // No hole corner lies further right, so a level line going right from here does not cross the
    // hole.
    if (hole[i].x > hole[h].x) h = i;
  }
  const Vec3& from = hole[h];
  std::size_t hitEdge = ring.size();
  float hitX = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec3 &a = points[ring[i]], &b = points[ring[(i + 1) % ring.size()]];
    // Only edges with ends on different sides of this height count. That leaves out level edges,
    // whose b.z - a.z would be a zero divisor below.
    if ((a.z > from.z) == (b.z > from.z)) continue;
    float x = a.x + (from.z - a.z) / (b.z - a.z) * (b.x - a.x);
    // Keeps the nearest crossing, so the bridge does not pass through another part of the ring.
    if (x >= from.x && (hitEdge == ring.size() || x < hitX)) {
      hitEdge = i;
      hitX = x;
    }
  }
  if (hitEdge == ring.size()) return clipEars(points, ring);  // the hole is not inside

  auto base = static_cast<std::uint32_t>(points.size());
  points.insert(points.end(), hole.begin(), hole.end());
  // `points` now holds the outer corners, the hole's, and last the bridge's end on the outer edge.
  std::uint32_t bridge = static_cast<std::uint32_t>(points.size());
  points.push_back({hitX, 0, from.z});
  // The hole runs clockwise inside a counter-clockwise ring.
  std::vector<std::uint32_t> holeOrder(hole.size());
  std::iota(holeOrder.begin(), holeOrder.end(), base);
  if (signedArea2(hole) > 0) std::reverse(holeOrder.begin(), holeOrder.end());
  auto start = std::find(holeOrder.begin(), holeOrder.end(), base + static_cast<std::uint32_t>(h));
  std::rotate(holeOrder.begin(), start, holeOrder.end());

  // Walks the ring to the hit edge, crosses to the hole, goes round it and returns the same way.
  // With 4 outer corners, hitEdge 1 and a clockwise hole 4 5 6 entered at 5, the bridge is 7 and
  // the order 0 1 7 5 6 4 5 7 2 3.
  std::vector<std::uint32_t> order(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(hitEdge) + 1);
  order.push_back(bridge);
  order.insert(order.end(), holeOrder.begin(), holeOrder.end());
  order.push_back(holeOrder.front());
  order.push_back(bridge);
  order.insert(order.end(), ring.begin() + static_cast<std::ptrdiff_t>(hitEdge) + 1, ring.end());
  return clipEars(points, std::move(order));
}

}  // namespace lumora
