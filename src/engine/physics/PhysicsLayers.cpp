/*
 * Hands a table of layer pairs to the physics system when enabled and withdraws it when disabled
 * or destroyed; in a world without physics these calls do nothing.
 */
#include "engine/physics/PhysicsLayers.h"

#include "engine/physics/Collider.h"
#include "engine/scene/World.h"

namespace lumora {

void PhysicsLayers::onEnable() {
  if (PhysicsSystem* p = world().physics()) p->layersShown(*this);
}

void PhysicsLayers::onDisable() {
  if (PhysicsSystem* p = world().physics()) p->layersHidden(*this);
}

void PhysicsLayers::onDestroy() {
  if (PhysicsSystem* p = world().physics()) p->layersHidden(*this);
}

void PhysicsLayers::describe(TypeBuilder<PhysicsLayers>& t) { t.field("meets", &PhysicsLayers::meets); }

}  // namespace lumora
