#pragma once
// References that game code stores: to an object (ObjectRef), to a component of a given type
// on an object (Ref<T>) and to an object template (TemplateRef). An object reference tests as
// none once its object has been destroyed at the end of a frame; a component reference tests
// as none with its object. Both are cheap to copy and never dangle.

#include <memory>
#include <string>

#include "engine/scene/Handle.h"

namespace lumora {

class World;
class GameObject;
struct Blueprint;

class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(World* world, ObjectId id) : world_(world), id_(id) {}
  ObjectRef(GameObject* object);  // NOLINT: a live object converts to its reference

  /// The object, or nullptr when none or destroyed.
  GameObject* get() const;
  GameObject* operator->() const;  ///< throws std::logic_error when none
  GameObject& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  /// The first component of type T on the object, or nullptr (also when the object is gone).
  template <class T>
  T* get() const;

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.id_ == b.id_; }

 private:
  World* world_ = nullptr;
  ObjectId id_;
};

/// A component of type T on some object. Components live exactly as long as their object.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(ObjectRef object, T* component) : object_(object), component_(component) {}
  Ref(T* component);  // NOLINT: defined in Component.h

  T* get() const { return object_ ? component_ : nullptr; }
  T* operator->() const;  ///< throws std::logic_error when none
  explicit operator bool() const { return get() != nullptr; }
  ObjectRef object() const { return object_; }

 private:
  ObjectRef object_;
  T* component_ = nullptr;
};

/// An object template loaded from assets/templates; copies are made with World::instantiate.
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<const Blueprint> blueprint) : blueprint_(std::move(blueprint)) {}
  const Blueprint* get() const { return blueprint_.get(); }
  explicit operator bool() const { return blueprint_ != nullptr; }
  const std::string& name() const;  ///< the template's name, "" when none

 private:
  std::shared_ptr<const Blueprint> blueprint_;
};

}  // namespace lumora
