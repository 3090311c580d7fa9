#pragma once
// A body that forces push: it gathers the forces given to it and, in its own fixed step,
// integrates them into its velocity and moves its object's transform (semi-implicit Euler over
// the fixed step: velocity first, then position from the new velocity). Drag damps the velocity
// and angular drag the spin. There is no gravity and no collision response: the body goes
// through other colliders, and any collider on its object still follows it as a kinematic
// volume, so triggers meet it where it has just moved to.
//
//   {"type": "RigidBody", "mass": 2, "drag": 0.5}
//   body.addRelativeForce({0, 0, 10});  // forward, in the body's own frame
//
// A force lasts one fixed step: the body uses every force added since its last fixed step and
// then forgets them. Within one fixed step the order among components is not fixed, so a force
// added by another component's fixed step counts in that step or in the next one.

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class RigidBody : public Component {
 public:
  float mass = 1;             ///< kg, > 0; with none above 0 forces do nothing
  float drag = 0;             ///< per second, >= 0: each step divides the velocity by 1 + drag * step
  float angularDrag = 0.05f;  ///< per second, >= 0: the same for the spin
  Vec3 velocity;              ///< units per second, world frame
  Vec3 angularVelocity;       ///< degrees per second about this world axis (its length is the rate)

  /// A continuous force in the world frame (newtons), integrated over the next fixed step.
  void addForce(Vec3 force);
  /// A continuous force in the body's own frame, turned by the body's rotation at the call.
  void addRelativeForce(Vec3 force);

  Vec3 position() const;  ///< the object's place in the world
  Quat rotation() const;  ///< the object's rotation in the world
  /// Turns the body at once (the object's world rotation); its velocities stay as they are.
  void setRotation(const Quat& rotation);

  void fixedUpdate() override;
  static void describe(TypeBuilder<RigidBody>& t);

 private:
  Vec3 force_;  ///< world frame, newtons: gathered since the last fixed step
};

}  // namespace lumora
