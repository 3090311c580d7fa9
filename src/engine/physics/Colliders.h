#pragma once
// The collision volumes a scene can give its objects. Each follows its object's placement and
// lossy scale at every physics step; sizes are in the object's own units, before scaling.
// All of them share the Collider fields isTrigger and layer.
//
//   {"type": "BoxCollider", "size": [2, 1, 4], "isTrigger": true, "layer": "car"}
//   {"type": "MeshCollider", "vertices": [[0,0,0], [1,0,0], [0,0,1]], "triangles": [[0, 1, 2]]}

#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/scene/Registry.h"

namespace lumora {

namespace detail {
/// The fields every collider has, for the describe() of each volume.
template <class T>
void describeColliderFields(TypeBuilder<T>& t) {
  t.template field<bool>("isTrigger", &T::isTrigger).template field<std::string>("layer", &T::layer);
}
}  // namespace detail

/// A box. Scale stretches it along each of the object's axes.
class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};  ///< edge lengths along the object's x, y, z (object units, >= 0)
  Vec3 center;         ///< the box's middle in the object's frame (object units)

  ColliderShape shape() const override;
  static void describe(TypeBuilder<BoxCollider>& t);
};

/// A ball. Its radius grows with the largest of the object's three scale factors.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  ///< object units, >= 0
  Vec3 center;          ///< the ball's middle in the object's frame (object units)

  ColliderShape shape() const override;
  static void describe(TypeBuilder<SphereCollider>& t);
};

/// A capsule along the object's y axis: a cylinder with a half ball on each end. The y scale
/// stretches its height; its radius grows with the larger of the x and z scales.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  ///< object units, >= 0
  float height = 2;     ///< end to end, caps included (object units); below 2 * radius it is a ball
  Vec3 center;          ///< the capsule's middle in the object's frame (object units)

  ColliderShape shape() const override;
  static void describe(TypeBuilder<CapsuleCollider>& t);
};

/// A cylinder along the object's y axis, scaled like the capsule.
class CylinderCollider : public Collider {
 public:
  float radius = 0.5f;  ///< object units, >= 0
  float height = 2;     ///< end to end (object units, >= 0)
  Vec3 center;          ///< the cylinder's middle in the object's frame (object units)

  ColliderShape shape() const override;
  static void describe(TypeBuilder<CylinderCollider>& t);
};

/// A surface of triangles (roads, ramps): it has no inside, so a volume wholly within a closed
/// mesh does not touch it, and two meshes never meet each other. Scale stretches each vertex.
/// Scene files give `vertices` and `triangles` (one [a, b, c] list of vertex indices per
/// triangle); code builds meshes with setMesh. A triangle naming a vertex that is not there is
/// left out, with a note on the world's log.
class MeshCollider : public Collider {
 public:
  /// Replaces the mesh; `indices` holds three vertex indices per triangle. Throws
  /// std::invalid_argument when the count is not a multiple of three or an index names no vertex.
  void setMesh(std::vector<Vec3> vertices, const std::vector<std::uint32_t>& indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  /// Three vertex indices in each entry.
  const std::vector<Vec3>& triangles() const { return triangles_; }

  ColliderShape shape() const override;
  static void describe(TypeBuilder<MeshCollider>& t);

 private:
  std::vector<Vec3> vertices_;   ///< corner points in the object's frame (object units)
  std::vector<Vec3> triangles_;  ///< vertex indices [a, b, c], whole numbers from 0, one per triangle
  std::uint64_t revision_ = 0;   ///< bumped by setMesh, so the physics system rebuilds its copy
};

}  // namespace lumora
