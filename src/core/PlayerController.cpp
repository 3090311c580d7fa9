#include "core/PlayerController.h"

#include <cmath>

#include "engine/display/Display.h"
#include "engine/input/Input.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

namespace {
constexpr float kRadToDeg = 57.29578f;  // the float nearest to 180 / pi
}

template <class Track>
void PlayerControllerT<Track>::start() {
  rb = Ref<RigidBody>(gameObject().template get<RigidBody>());
}

template <class Track>
void PlayerControllerT<Track>::update() {
  if (!SetRotationPoint()) return;
  RigidBody* body = rb.get();
  if (!body) return;
  // Until the ground has been under the pointer once there is no aim. The blend toward an
  // all-zero quaternion keeps the rotation only while the factor is below 1; at 1 it would
  // leave no rotation at all, so without an aim the body is left as it stands.
  if (targetRotation == Quat{0, 0, 0, 0}) return;
  body->setRotation(nlerp(body->rotation(), targetRotation, turnSpeed * world().time().deltaTime));
}

template <class Track>
bool PlayerControllerT<Track>::SetRotationPoint() {
  const Camera* camera = Camera::main(world());
  if (!camera) return false;
  const Display& display = world().display();
  const Vec2 screen{static_cast<float>(display.width()), static_cast<float>(display.height())};
  const Ray ray = camera->screenPointToRay(world().input().pointerPosition(), screen);
  const Plane ground = Plane::through(Vec3{0, 1, 0}, Vec3{0, 0, 0});
  float distance = 0;
  if (!ground.raycast(ray, distance)) return true;  // parallel, or the ground is behind: keep the aim
  const RigidBody* body = rb.get();
  if (!body) return false;
  const Vec3 d = ray.point(distance) - body->position();
  const float heading = std::atan2(d.x, d.z) * kRadToDeg;
  targetRotation = Quat::euler(0, heading, 0);
  return true;
}

template <class Track>
void PlayerControllerT<Track>::fixedUpdate() {
  const Input& input = world().input();
  float direction = 0;
  if (input.button(0)) {
    direction = 1;
  } else if (input.button(1)) {
    direction = -1;
  }
  RigidBody* body = rb.get();
  if (!body) return;
  body->addRelativeForce(Vec3{0, 0, (acceleration * direction) * world().time().fixedDeltaTime});
}

template <class Track>
void PlayerControllerT<Track>::describe(TypeBuilder<PlayerControllerT>& t) {
  t.field("turnSpeed", &PlayerControllerT::turnSpeed).field("acceleration", &PlayerControllerT::acceleration);
}

template class PlayerControllerT<Track1>;
template class PlayerControllerT<Track2>;

}  // namespace lumora
