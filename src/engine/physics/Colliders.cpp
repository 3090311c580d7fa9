/*
 * Turns each collider's fields into a ColliderShape tagged with its kind, and registers those
 * fields so scene files can set them. Box, sphere, capsule and cylinder copy plain values into the
 * shape, while a mesh lends pointers to its own arrays together with a revision number. Meshes
 * built in code enter through setMesh, which checks them before they replace the old data.
 */
#include "engine/physics/Colliders.h"

#include <stdexcept>
#include <string>

namespace lumora {

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.size = size;
  s.center = center;
  return s;
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  t.field("size", &BoxCollider::size).range(0).field("center", &BoxCollider::center);
  // Adds isTrigger and layer after the box's own fields; a volume whose describe left this call
  // out would not offer them to scenes.
  detail::describeColliderFields(t);
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.radius = radius;
  s.center = center;
  return s;
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  t.field("radius", &SphereCollider::radius).range(0).field("center", &SphereCollider::center);
  detail::describeColliderFields(t);
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = radius;
  // Passed on unclamped, even when it is below twice the radius, so code that reads the shape has
  // to handle that case.
  s.height = height;
  s.center = center;
  return s;
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  t.field("radius", &CapsuleCollider::radius)
      .range(0)
      .field("height", &CapsuleCollider::height)
      .range(0)
      .field("center", &CapsuleCollider::center);
  detail::describeColliderFields(t);
}

ColliderShape CylinderCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Cylinder;
  s.radius = radius;
  s.height = height;
  s.center = center;
  return s;
}

void CylinderCollider::describe(TypeBuilder<CylinderCollider>& t) {
  t.field("radius", &CylinderCollider::radius)
      .range(0)
      .field("height", &CylinderCollider::height)
      .range(0)
      .field("center", &CylinderCollider::center);
  detail::describeColliderFields(t);
}

// Checks everything and builds the new triangle list in a local before touching a member, so a
// throw leaves the old mesh and its revision as they were.
void MeshCollider::setMesh(std::vector<Vec3> vertices, const std::vector<std::uint32_t>& indices) {
  if (indices.size() % 3 != 0) {
    throw std::invalid_argument("MeshCollider::setMesh: " + std::to_string(indices.size()) +
                                " indices is not three per triangle");
  }
  if (vertices.size() > (std::size_t(1) << 24)) {  // indices are kept as floats, exact up to 2^24
    throw std::invalid_argument("MeshCollider::setMesh: more than 16777216 vertices");
  }
  std::vector<Vec3> triangles;
  triangles.reserve(indices.size() / 3);
  // With four vertices, indices 0 1 2 2 1 3 become the entries [0, 1, 2] and [2, 1, 3]; with three
  // vertices the 3 at position 5 throws. Empty input gives an empty mesh.
  for (std::size_t i = 0; i < indices.size(); i += 3) {
    for (std::size_t k = i; k < i + 3; ++k) {
      if (indices[k] >= vertices.size()) {
        throw std::invalid_argument("MeshCollider::setMesh: index " + std::to_string(indices[k]) + " at " +
                                    std::to_string(k) + " names no vertex (there are " +
                                    std::to_string(vertices.size()) + ")");
      }
    }
    triangles.push_back({float(indices[i]), float(indices[i + 1]), float(indices[i + 2])});
  }
  vertices_ = std::move(vertices);
  triangles_ = std::move(triangles);
  ++revision_;
}

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Mesh;
  // Borrowed, not copied: the shape may be used only while this collider lives, and a later
  // setMesh changes what both pointers show.
  s.vertices = &vertices_;
  s.triangles = &triangles_;
  s.revision = revision_;
  return s;
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  // The upper bound on triangles matches setMesh's vertex limit, since above 2^24 a float can no
  // longer hold every whole number.
  t.field("vertices", &MeshCollider::vertices_)
      .range(-1e6, 1e6)
      .field("triangles", &MeshCollider::triangles_)
      .range(0, 1 << 24);
  detail::describeColliderFields(t);
}

}  // namespace lumora
