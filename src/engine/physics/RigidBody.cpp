/*
 * Sums forces in the world frame between fixed steps and spends them in fixedUpdate, which changes
 * velocity, then position, then rotation. Adding a force moves nothing by itself, whereas
 * setRotation acts on the transform at once.
 */
#include "engine/physics/RigidBody.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

void RigidBody::addForce(Vec3 force) { force_ += force; }

void RigidBody::addRelativeForce(Vec3 force) { force_ += transform().rotation() * force; }

Vec3 RigidBody::position() const { return transform().position(); }

Quat RigidBody::rotation() const { return transform().rotation(); }

void RigidBody::setRotation(const Quat& rotation) { transform().setRotation(rotation); }

void RigidBody::fixedUpdate() {
  const float dt = world().time().fixedDeltaTime;
  if (mass > 0) velocity += (force_ / mass) * dt;
  // Cleared even when the mass is not above 0, so ignored forces do not pile up and burst out once
  // a mass is set.
  force_ = Vec3::zero();
  // A negative drag counts as 0, which keeps the divisor at 1 or more, so damping can neither
  // speed the body up nor reverse it. Drag 5 with a 0.02 s step divides by 1.1.
  velocity = velocity / (1 + std::max(drag, 0.0f) * dt);
  transform().setPosition(transform().position() + velocity * dt);

  angularVelocity = angularVelocity / (1 + std::max(angularDrag, 0.0f) * dt);
  const float rate = angularVelocity.length();
  // A zero spin has no axis, and dividing by its length would give NaN.
  if (rate > 0) {
    const Quat turn = Quat::angleAxis(rate * dt, angularVelocity / rate);
    // The turn goes on the left because its axis is in the world frame; normalizing stops rounding
    // errors from building up over many steps.
    transform().setRotation((turn * transform().rotation()).normalized());
  }
}

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.field("mass", &RigidBody::mass)
      .field("drag", &RigidBody::drag)
      .field("angularDrag", &RigidBody::angularDrag)
      .field("velocity", &RigidBody::velocity)
      .field("angularVelocity", &RigidBody::angularVelocity);
}

}  // namespace lumora
