#pragma once
// Base of every component: a piece of behaviour on a GameObject, called by the world at fixed
// moments. The order, pinned by tests/engine/scene/callback_order_test.cpp:
//
//   awake()          once, when the object is first shown (at once for shown objects)
//   onEnable()       each time the object becomes shown, right after awake the first time
//   start()          once, before the component's first fixed step or per-frame step
//   fixedUpdate()    every fixed step (0.02 s) while shown
//   onTriggerEnter() in the physics part of a fixed step, when a collider enters our volume
//   update()         every frame while shown
//   onDisable()      each time the object stops being shown (also when destroyed while shown)
//   onDestroy()      once, when the object is destroyed at the end of a frame
//
// Hidden objects get no fixed, per-frame or trigger callbacks. Hiding ends the component's
// timed sequences; delayed calls keep their schedule and end only with the object.

#include <string>
#include <string_view>

#include "engine/scene/Ref.h"
#include "engine/time/Routine.h"

namespace lumora {

class Collider;
class ComponentType;
class GameObject;
class Transform;
class World;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  /// The name this component's type is registered under ("Score", "Score2", ...).
  const std::string& typeName() const;
  const ComponentType& type() const { return *type_; }

  /// Its fields are as the scene or template gives them; nothing has woken yet, even on a shown
  /// object. Not called for a component added by code.
  virtual void loaded() {}
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  /// The player has chosen another language: labels this component wrote say it again in it.
  virtual void languageChanged() {}

  /// Runs the public operation `operation` of this component once, `delaySeconds` from now.
  /// An operation the type does not have throws std::invalid_argument.
  void invoke(std::string_view operation, float delaySeconds);
  /// The same, due at `due` seconds of game time: a delayed call put back as it stood.
  void invokeAt(std::string_view operation, double due);
  /// Takes over a timed sequence whose first part has just run. On a hidden object it ends here.
  void startRoutine(Routine routine);
  /// The shown object of that exact name, or none.
  ObjectRef find(std::string_view name) const;

  /// Whether a walk of the world's components visits this one: not destroyed and, for a walk of
  /// the shown, on a shown object.
  static bool walkable(const Component& c, bool shownOnly);

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool gone_ = false;  ///< its object has been destroyed; dropped from the walks at the next purge
};

template <class T>
Ref<T>::Ref(T* component)
    : object_(component ? ObjectRef(&component->gameObject()) : ObjectRef()), component_(component) {}

}  // namespace lumora
