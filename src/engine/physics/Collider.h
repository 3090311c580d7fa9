#pragma once
// Base of the collision volumes, and the interface of the physics part of a fixed step.
//
// A collider takes part in physics while its object is shown: it tells the world's physics
// system when it becomes shown, hidden or destroyed, and the system reads its volume, its
// placement and its flags again at every step. The volumes themselves (box, sphere, capsule,
// cylinder, triangle mesh) are in Colliders.h; the Bullet-backed system is BulletPhysics.h.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Ref.h"

namespace lumora {

class PhysicsLayers;
class World;

/// What a collider's volume is, in its object's own frame and before the object's scale.
struct ColliderShape {
  enum class Kind { None, Box, Sphere, Capsule, Cylinder, Mesh };
  Kind kind = Kind::None;                        ///< None: the collider has no volume and meets nothing
  Vec3 center;                                   ///< the volume's middle, in the object's frame (scaled with it)
  Vec3 size;                                     ///< box: edge lengths along x, y, z
  float radius = 0;                              ///< sphere, capsule, cylinder
  float height = 0;                              ///< capsule (caps included), cylinder: length along the object's y
  const std::vector<Vec3>* vertices = nullptr;   ///< mesh: corner points
  const std::vector<Vec3>* triangles = nullptr;  ///< mesh: three vertex indices per entry
  std::uint64_t revision = 0;                    ///< mesh: changes whenever the mesh does

  friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

/// A collision volume on an object. Colliders follow their objects (kinematic): the physics
/// system copies each one's world placement and scale at every step. Two colliders meet when
/// at least one is a trigger and their layers meet (see PhysicsLayers); when they begin to
/// touch, each side's object hears the other collider through onTriggerEnter.
class Collider : public Component {
 public:
  bool isTrigger = false;         ///< true: reports the volumes that enter it (and they hear it)
  std::string layer = "default";  ///< layer name, looked up in the scene's PhysicsLayers table

  /// The volume; the physics system reads it at every step. A plain Collider has none.
  virtual ColliderShape shape() const { return {}; }

  void onEnable() final;
  void onDisable() final;
  void onDestroy() final;
};

/// One entry of a collider into a trigger volume, as found by a physics step.
struct TriggerEntry {
  ObjectId receiver;    ///< the object whose components hear onTriggerEnter
  Ref<Collider> other;  ///< the collider that entered
};

/// The physics part of a fixed step. The world calls step() after every component's fixedUpdate
/// and then delivers the entries it reported, checking first that both sides still exist.
/// Colliders and layer tables tell the installed system about themselves through the hooks
/// below; a system that needs none of them keeps the empty defaults.
class PhysicsSystem {
 public:
  virtual ~PhysicsSystem() = default;
  virtual void step(World& world, float dt, std::vector<TriggerEntry>& entries) = 0;

  /// A collider's object has become shown (or the collider was added to a shown object).
  virtual void colliderShown(Collider& /*collider*/) {}
  /// A collider's object has stopped being shown: it leaves the physics world.
  virtual void colliderHidden(Collider& /*collider*/) {}
  /// A collider's object is being destroyed: the collider must not be touched after this.
  virtual void colliderDestroyed(Collider& /*collider*/) {}
  /// A layer table has become shown, or stopped being shown (hidden or destroyed).
  virtual void layersShown(PhysicsLayers& /*layers*/) {}
  virtual void layersHidden(PhysicsLayers& /*layers*/) {}
};

}  // namespace lumora
