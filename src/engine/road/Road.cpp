/*
 * Turns a road's corner polygon into collider triangles for the surface, collider triangles for
 * the ground beside it, and coloured triangles for the window. rebuild() samples the centre line
 * first, derives the left and right edges from it once, and hands them to the three builders, so
 * physics and picture follow the same outline. The builders count on a non-empty path and on edge
 * point i belonging to sample i. The centre line is flat at y = 0, so the layers are told apart by
 * fixed heights alone.
 */
#include "engine/road/Road.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/physics/Colliders.h"
#include "engine/road/Triangulate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

namespace {

constexpr float kVergeLift = 0.1f;
constexpr float kSurfaceLift = 0.02f;  // above the ground, so the two never fight for a pixel
// Must stay above kSurfaceLift: lines, kerbs and dashes are laid over the surface quads, not cut
// into them.
constexpr float kLineLift = 0.03f;
constexpr float kLineWidth = 0.3f;
constexpr float kKerbWidth = 0.7f;
constexpr float kDashLength = 2.5f, kDashGap = 2.5f, kDashWidth = 0.25f;

// Each triangle gets three vertices of its own carrying the face normal, so shading is flat. A
// sliver whose cross product is shorter than 1e-9 is dropped, as dividing by that length would
// give a useless normal. Only the normal is turned upward; the corner order stays as passed in.
void addTriangle(std::vector<MeshVertex>& out, Vec3 a, Vec3 b, Vec3 c, const Vec3& colour) {
  Vec3 n = cross(b - a, c - a);
  float len = n.length();
  if (len < 1e-9f) return;
  n = n / len;
  if (n.y < 0) n = -n;  // everything here faces the sky
  for (const Vec3& p : {a, b, c}) out.push_back({p, n, colour});
}

// The corners must run round the outline: the quad is split along a–c, and a crossed order would
// make the halves overlap.
void addQuad(std::vector<MeshVertex>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
             const Vec3& colour) {
  addTriangle(out, a, b, c, colour);
  addTriangle(out, a, c, d, colour);
}

Vec3 lifted(Vec3 p, float y) {
  p.y = y;
  return p;
}

/// Vertices and triangle indices of a list of triangles given as corner lists.
void appendMesh(std::vector<Vec3>& vertices, std::vector<std::uint32_t>& indices, const std::vector<Vec3>& points,
                const std::vector<std::uint32_t>& triangles) {
  // `triangles` counts from the start of `points`, so its indices are shifted past what is already
  // stored: after 40 vertices, triangle 0 1 2 becomes 40 41 42.
  auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), points.begin(), points.end());
  for (std::uint32_t i : triangles) indices.push_back(base + i);
}

}  // namespace

// One point per path sample in each list, at the same index; buildDrawMesh pairs edge i with the
// tangent and curvature of sample i.
struct Road::Edges {
  std::vector<Vec3> left, right;  // seen in the driving direction
};

Road::Edges Road::edgesOf(const RoadPath& path, float halfWidth) {
  Edges e;
  for (const RoadSample& s : path.samples()) {
    Vec3 r = RoadPath::rightOf(s.tangent);
    e.left.push_back(s.position - r * halfWidth);
    e.right.push_back(s.position + r * halfWidth);
  }
  return e;
}

void Road::awake() { rebuild(); }

void Road::rebuild() {
  std::vector<std::string> problems;
  path_ = RoadPath::build(corners, radii, problems);
  // A zero or negative width still gives edges 0.1 apart.
  float half = std::max(width, 0.1f) / 2;
  // The inner edge of a bend lies at its radius minus half the width from the arc's centre: with
  // radius 3 and width 7 that is -0.5, so the edge folds back through the centre. This is only
  // reported; the road is still built.
  if (!path_.empty() && path_.minRadius() <= half) {
    problems.push_back("the tightest bend (radius " + std::to_string(path_.minRadius()) +
                       ") must be wider than half the road (" + std::to_string(half) + ")");
  }
  for (const std::string& p : problems) world().log() << "lumora: road " << gameObject().name() << ": " << p << "\n";
  mesh_.clear();
  // Counted even when the path is empty: mesh_ has just been cleared, and a reader comparing
  // revisions has to notice that too.
  ++revision_;
  if (path_.empty()) return;

  Edges e = edgesOf(path_, half);
  buildSurfaceCollider(e);
  buildVerge(e);
  buildDrawMesh(e, half);
}

/// The surface, as the track's collider.
void Road::buildSurfaceCollider(const Edges& e) {
  auto* own = gameObject().get<MeshCollider>();
  if (!own) {
    world().log() << "lumora: road " << gameObject().name() << " has no MeshCollider: nothing can touch it\n";
    return;
  }
  const std::size_t n = e.left.size();
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;
  for (std::size_t i = 0; i < n; ++i) {
    vertices.push_back(e.left[i]);
    vertices.push_back(e.right[i]);
    // Sample i owns vertices 2i (left) and 2i + 1 (right), and the modulo joins the last pair to
    // the first. With n = 4 and i = 3, a = 6 and b = 0, giving triangles 6 7 1 and 6 1 0.
    auto a = static_cast<std::uint32_t>(2 * i), b = static_cast<std::uint32_t>(2 * ((i + 1) % n));
    indices.insert(indices.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  own->setMesh(std::move(vertices), indices);
}

/// The ground beside the road: the inside of the loop, and a frame around the outside.
void Road::buildVerge(const Edges& e) {
  auto* ground = verge.get<MeshCollider>();
  if (!ground) {
    // Only a verge that is set but lacks the collider is reported; a road without a verge just
    // gets no ground.
    if (verge)
      world().log() << "lumora: road " << gameObject().name() << ": its verge " << verge->name()
                    << " has no MeshCollider\n";
    return;
  }
  // A loop that turns right overall has its inside on the right of the driving direction.
  const std::vector<Vec3>& inner = path_.turning() > 0 ? e.right : e.left;
  const std::vector<Vec3>& outer = path_.turning() > 0 ? e.left : e.right;
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;
  appendMesh(vertices, indices, inner, triangulate(inner));
  float minX = outer[0].x, maxX = minX, minZ = outer[0].z, maxZ = minZ;
  for (const Vec3& p : outer) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  }
  // At least 1, so the frame clears the outer edge on all four sides even with a reach of 0;
  // triangulateWithHole needs the hole wholly inside.
  float r = std::max(reach, 1.0f);
  std::vector<Vec3> frame{
      {minX - r, 0, minZ - r}, {maxX + r, 0, minZ - r}, {maxX + r, 0, maxZ + r}, {minX - r, 0, maxZ + r}};
  std::vector<Vec3> points;
  std::vector<std::uint32_t> outside = triangulateWithHole(frame, outer, points);
  appendMesh(vertices, indices, points, outside);
  // A hair above the road: a car's crash volume can then float just over the road, touching
  // nothing while it stays on it, and still meet the ground the moment it leaves.
  for (Vec3& v : vertices) v.y = kVergeLift;
  ground->setMesh(std::move(vertices), indices);
}

/// What the window draws: the surface, its edge lines and kerbs, the centre dashes, the banks.
void Road::buildDrawMesh(const Edges& e, float half) {
  const std::size_t n = e.left.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = (i + 1) % n;
    addQuad(mesh_, lifted(e.left[i], kSurfaceLift), lifted(e.right[i], kSurfaceLift), lifted(e.right[j], kSurfaceLift),
            lifted(e.left[j], kSurfaceLift), surfaceColor);
  }
  const std::vector<RoadSample>& s = path_.samples();
  for (float side : {-1.0f, 1.0f}) {
    const std::vector<Vec3>& edge = side < 0 ? e.left : e.right;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t j = (i + 1) % n;
      // Curvature belongs to the piece from i to j, so both its ends take the same inset and the
      // strip keeps its width along the piece. Kerb blocks are one piece long, kerbColor at even i
      // and lineColor at odd i.
      bool kerb = s[i].curvature != 0;
      float inset = kerb ? kKerbWidth : kLineWidth;
      // The minus sign points from the edge back to the centre line, so lines and kerbs lie on the
      // road and not outside it.
      Vec3 inI = RoadPath::rightOf(s[i].tangent) * (-side * inset),
           inJ = RoadPath::rightOf(s[j].tangent) * (-side * inset);
      Vec3 colour = kerb && (i % 2 == 0) ? kerbColor : lineColor;
      addQuad(mesh_, lifted(edge[i], kLineLift), lifted(edge[j], kLineLift), lifted(edge[j] + inJ, kLineLift),
              lifted(edge[i] + inI, kLineLift), colour);
    }
  }
  // A dash is laid only if it ends before the loop closes, so none runs into the first one: a road
  // 12 long gets 0–2.5 and 5–7.5, and the one at 10 is left out.
  for (float d = 0; d + kDashLength < path_.length(); d += kDashLength + kDashGap) {
    RoadSample a = path_.at(d), b = path_.at(d + kDashLength);
    Vec3 ra = RoadPath::rightOf(a.tangent) * (kDashWidth / 2), rb = RoadPath::rightOf(b.tangent) * (kDashWidth / 2);
    addQuad(mesh_, lifted(a.position - ra, kLineLift), lifted(a.position + ra, kLineLift),
            lifted(b.position + rb, kLineLift), lifted(b.position - rb, kLineLift), lineColor);
  }
  // Snowbanks: a rounded ridge outward from each edge, narrower where a bend leaves less room inside.
  float bank = std::clamp(std::min(bankWidth, 0.9f * (path_.minRadius() - half)), 0.0f, bankWidth);
  // `bank` is one width for the whole road, set by its tightest bend: with width 7 and a smallest
  // radius of 5, 0.9 * (5 - 3.5) = 1.35 replaces the default 2.6. Without arcs the radius is
  // infinite and bankWidth stands.
  if (bank > 0) {
    // The ridge's profile as fractions of `bank` and bankHeight. With 2.6 and 0.6 it peaks at 0.6
    // high, 1.17 out from the edge, and is back at 0 at 2.6.
    const float across[] = {0, 0.15f, 0.45f, 0.8f, 1};
    const float height[] = {kLineLift, 0.75f, 1, 0.55f, 0};
    for (float side : {-1.0f, 1.0f}) {
      const std::vector<Vec3>& edge = side < 0 ? e.left : e.right;
      for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = (i + 1) % n;
        Vec3 outI = RoadPath::rightOf(s[i].tangent) * (side * bank),
             outJ = RoadPath::rightOf(s[j].tangent) * (side * bank);
        for (int k = 0; k + 1 < 5; ++k) {
          // The first point is not scaled by bankHeight, so the ridge starts level with the edge
          // line whatever its height.
          float h0 = k == 0 ? kLineLift : height[k] * bankHeight, h1 = height[k + 1] * bankHeight;
          Vec3 a = lifted(edge[i] + outI * across[k], h0), b = lifted(edge[j] + outJ * across[k], h0);
          Vec3 c = lifted(edge[j] + outJ * across[k + 1], h1), d = lifted(edge[i] + outI * across[k + 1], h1);
          // Remainders 0, 1 and 2 give shades 0.94, 0.97 and 1, so facets next to each other
          // differ. Taken from the indices and not from a random source, the pattern survives a
          // rebuild.
          float shade = 0.94f + 0.06f * static_cast<float>((i * 7 + static_cast<std::size_t>(k)) % 3) / 2;
          addQuad(mesh_, a, b, c, d, bankColor * shade);
        }
      }
    }
  }
}

void Road::describe(TypeBuilder<Road>& t) {
  t.field("corners", &Road::corners)
      .range(-1e6, 1e6)
      .field("radii", &Road::radii)
      .range(0, 1e6)
      .field("width", &Road::width)
      .range(0, 1e6)
      .field("verge", &Road::verge)
      .field("reach", &Road::reach)
      .range(0, 1e6)
      .field("surfaceColor", &Road::surfaceColor)
      .field("lineColor", &Road::lineColor)
      .field("kerbColor", &Road::kerbColor)
      .field("bankColor", &Road::bankColor)
      .field("bankWidth", &Road::bankWidth)
      .range(0, 1e6)
      .field("bankHeight", &Road::bankHeight)
      .range(0, 1e6)
      .operation("rebuild", &Road::rebuild);
}

}  // namespace lumora
