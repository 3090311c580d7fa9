#pragma once
// The placement of one object: position, rotation and scale relative to its parent, and the
// world-frame views of them. Part of every GameObject. Rotations compose as in the rest of the
// engine: Euler degrees applied z, then x, then y; "self" means the object's own frame.

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace lumora {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Vec3 localPosition;                     ///< relative to the parent, in the parent's frame
  Quat localRotation = Quat::identity();  ///< relative to the parent
  Vec3 localScale = Vec3::one();          ///< per axis, relative to the parent

  Vec3 position() const;  ///< in the world frame
  void setPosition(const Vec3& world);
  Quat rotation() const;  ///< in the world frame
  void setRotation(const Quat& world);
  Vec3 lossyScale() const;  ///< product of the scales up the hierarchy (no shear)
  Vec3 localEulerAngles() const { return localRotation.eulerAngles(); }
  void setLocalEulerAngles(const Vec3& degrees) { localRotation = Quat::euler(degrees); }
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  /// Moves by `delta`, given in the object's own frame (Self) or in the world frame.
  void translate(const Vec3& delta, Space space = Space::Self);
  /// Rotates by Euler angles in degrees about the object's own axes (Self) or the world's.
  void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  /// Rotates by `degrees` about `axis`, an axis of the object's own frame (Self) or the world's.
  void rotate(const Vec3& axis, float degrees, Space space = Space::Self);

  /// A point given in this object's frame, in the world frame.
  Vec3 transformPoint(const Vec3& local) const;
  /// A direction given in this object's frame, in the world frame (not scaled).
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformPoint(const Vec3& world) const;

 private:
  void applyWorldRotation(const Quat& delta);
  const Transform* parent() const;
  GameObject& owner_;
};

}  // namespace lumora
