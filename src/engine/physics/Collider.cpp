/*
 * Forwards a collider's lifecycle events to the world's physics system, if there is one.
 */
#include "engine/physics/Collider.h"

#include "engine/scene/World.h"

namespace lumora {

void Collider::onEnable() {
  if (PhysicsSystem* p = world().physics()) p->colliderShown(*this);
}

void Collider::onDisable() {
  if (PhysicsSystem* p = world().physics()) p->colliderHidden(*this);
}

void Collider::onDestroy() {
  // BulletPhysics keeps a hidden collider's record; this call erases it.
  if (PhysicsSystem* p = world().physics()) p->colliderDestroyed(*this);
}

}  // namespace lumora
