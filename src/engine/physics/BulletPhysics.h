#pragma once
// The physics step on Bullet's collision world: kinematic colliders and trigger entries, no
// forces. Install one per world before loading a scene, and keep it until the world is gone:
//
//   BulletPhysics physics;
//   world.setPhysics(&physics);
//
// Each step copies every shown collider's world placement and scale into Bullet, finds the
// pairs that touch, and reports each pair that has begun to touch since the last step: one
// entry for each side's object, naming the other side's collider.
//
// Rules:
// - A pair counts when its colliders are on different objects, at least one is a trigger and
//   their layers meet (PhysicsLayers). Touching means overlapping or meeting face to face.
// - Triggers are Bullet's moving volumes (ghost objects that keep their own pair lists); every
//   other collider is static: it still follows its object, but statics never pair with each
//   other, since such a pair could report nothing.
// - A pair is reported once when it begins to touch, and again only after it has stopped
//   touching. Hiding a collider's object takes it out and forgets its pairs, so showing it
//   again where it touches reports anew. A destroyed collider leaves at its onDestroy.
// - Entries come in a fixed order: pairs by the order in which their colliders first joined,
//   and within a pair the earlier collider's object first. Headless runs repeat exactly.

#include <cstddef>
#include <memory>

#include "engine/physics/Collider.h"

namespace lumora {

class BulletPhysics : public PhysicsSystem {
 public:
  BulletPhysics();
  BulletPhysics(const BulletPhysics&) = delete;
  BulletPhysics& operator=(const BulletPhysics&) = delete;
  ~BulletPhysics() override;

  void step(World& world, float dt, std::vector<TriggerEntry>& entries) override;

  void colliderShown(Collider& collider) override;
  void colliderHidden(Collider& collider) override;
  void colliderDestroyed(Collider& collider) override;
  void layersShown(PhysicsLayers& layers) override;
  void layersHidden(PhysicsLayers& layers) override;

  /// Colliders now in Bullet's world: shown ones with a usable volume join at the next step,
  /// hidden and destroyed ones leave at once.
  std::size_t activeColliders() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumora
