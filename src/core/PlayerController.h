#pragma once
// Steers a rigid body with the pointer. Every frame it aims the body, about the vertical axis
// only, at the point of the ground plane (height 0) under the pointer, and blends the body's
// rotation toward that aim at `turnSpeed` per second; while the pointer is off the ground (above
// the horizon) the last aim stays. Every fixed step it pushes the body along its own forward
// axis while pointer button 0 is held, backward while only button 1 is. It reads no run state
// and nothing refers to it; scenes put it beside a RigidBody. Track 1: PlayerController;
// track 2: PlayerController2, the same in every respect.

#include "engine/math/Quat.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class PlayerControllerT : public Component {
 public:
  void start() override;
  void update() override;
  void fixedUpdate() override;
  static void describe(TypeBuilder<PlayerControllerT>& t);

 private:
  /// Aims at the ground under the pointer. False when there is no main camera or no body to
  /// aim (the frame's step ends there); true otherwise, also when the ray misses the ground.
  bool SetRotationPoint();

  float turnSpeed = 5;              ///< blend rate toward the aim, per second (scene editable)
  float acceleration = 5;           ///< scale of the push (scene editable)
  Quat targetRotation{0, 0, 0, 0};  ///< the aim, a turn about y; all zero until first found
  Ref<RigidBody> rb;                ///< the body on this object, none without one
};

using PlayerController = PlayerControllerT<Track1>;
using PlayerController2 = PlayerControllerT<Track2>;

}  // namespace lumora
