#pragma once
// Base of the collision volumes. The physics facility owns the shapes; the world only needs to
// know that a trigger entry hands the entering Collider to the receiving object's components.

#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace lumora {

class World;

class Collider : public Component {};

/// One entry of a collider into a trigger volume, as found by a physics step.
struct TriggerEntry {
  ObjectId receiver;     ///< the object whose components hear onTriggerEnter
  Ref<Collider> other;   ///< the collider that entered
};

/// The physics part of a fixed step. The world calls step() after every component's fixedUpdate
/// and then delivers the entries it reported, checking first that both sides still exist.
class PhysicsSystem {
 public:
  virtual ~PhysicsSystem() = default;
  virtual void step(World& world, float dt, std::vector<TriggerEntry>& entries) = 0;
};

}  // namespace lumora
