/*
 * Turns an object's stored parent-relative placement into world values and back. Nothing
 * world-side is kept: a read recurses through the parents up to the top object, so a moved parent
 * shows at once in its children. A setter converts the given world value into the parent's frame
 * before storing it.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/GameObject.h"

namespace lumora {

const Transform* Transform::parent() const {
  GameObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->transformPoint(localPosition) : localPosition;
}

void Transform::setPosition(const Vec3& world) {
  const Transform* p = parent();
  localPosition = p ? p->inverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() * localRotation : localRotation;
}

void Transform::setRotation(const Quat& world) {
  const Transform* p = parent();
  localRotation = p ? (p->rotation().inverse() * world).normalized() : world.normalized();
}

Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? p->lossyScale().scaled(localScale) : localScale;
}

Vec3 Transform::transformPoint(const Vec3& local) const { return position() + rotation() * local.scaled(lossyScale()); }

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  Vec3 s = lossyScale();
  Vec3 v = rotation().inverse() * (world - position());
  // An axis scaled to 0 cannot be undone and yields 0 instead of infinity or NaN: with scale (2,
  // 0, 1), the unrotated offset (4, 3, 1) becomes (2, 0, 1).
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

void Transform::translate(const Vec3& delta, Space space) {
  Vec3 worldDelta = space == Space::Self ? rotation() * delta : delta;
  setPosition(position() + worldDelta);
}

void Transform::rotate(const Vec3& eulerDegrees, Space space) {
  Quat q = Quat::euler(eulerDegrees);
  if (space == Space::Self) {
    localRotation = (localRotation * q).normalized();
  } else {
    applyWorldRotation(q);
  }
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
  Quat q = Quat::angleAxis(degrees, axis);
  if (space == Space::Self) {
    localRotation = (localRotation * q).normalized();
  } else {
    applyWorldRotation(q);
  }
}

// Multiplying on the left turns about the world's axes, where the Self branches of rotate()
// multiply on the right; setRotation() then brings the result back into the parent's frame.
void Transform::applyWorldRotation(const Quat& delta) { setRotation(delta * rotation()); }

}  // namespace lumora
