#pragma once
// One object of a scene: a name, a shown flag, a place in the hierarchy, a transform and a
// list of components. Objects are owned by the World and reached through ObjectRef handles;
// a GameObject& is only valid for the duration of the call that handed it out.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace lumora {

class World;

class GameObject {
 public:
  GameObject(World& world, ObjectId id, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  ObjectId id() const { return id_; }
  ObjectRef ref() { return ObjectRef(this); }
  World& world() const { return world_; }

  const std::string& name() const { return name_; }
  void setName(std::string name);

  /// The object's own flag. It counts as shown only when it and all its ancestors are.
  bool activeSelf() const { return activeSelf_; }
  bool shown() const;
  /// Shows or hides the object. Its components' awake/onEnable or onDisable run at once.
  void setActive(bool active);

  /// Queued: the object and its parts go at the end of the frame.
  bool destroyed() const { return destroyQueued_; }
  /// Made by World::createUnlistedObject: no name lookup finds it.
  bool unlisted() const { return unlisted_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const;
  const std::vector<ObjectId>& children() const { return children_; }
  /// The first direct child of that name (shown or not), or nullptr.
  GameObject* child(std::string_view name) const;
  /// Moves the object under `parent` (nullptr: to the top). Keeps its world placement if asked.
  void setParent(GameObject* parent, bool keepWorldPlacement = true);

  /// Marks the whole tree of this object's root to survive scene loads.
  void keepAcrossScenes();
  bool persistent() const;

  /// The first component of type T (or derived from it), or nullptr.
  template <class T>
  T* get() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  /// The first component whose registered type is `type`, or nullptr.
  Component* get(const ComponentType& type) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Adds a component of a registered type; it is awoken at once if the object is shown.
  template <class T>
  T& add() {
    auto c = std::make_unique<T>();
    T& ref = *c;
    attach(std::move(c), nullptr);
    return ref;
  }
  Component& add(const ComponentType& type);

 private:
  friend class World;
  void attach(std::unique_ptr<Component> c, const ComponentType* type);

  World& world_;
  ObjectId id_;
  std::uint64_t madeAt_ = 0;  ///< its place among the objects its world has made
  std::string name_;
  bool activeSelf_ = true;
  bool destroyQueued_ = false;
  bool persistent_ = false;  ///< meaningful on root objects
  bool copyTop_ = false;     ///< the top object of a copy of a template
  bool unlisted_ = false;    ///< left out of the world's name index
  ObjectId parent_;
  // shown()'s last answer, good while the world's shownEpoch_ is the one noted: the phases ask it
  // of every component's object each step, and walking up the parents each time was a fifth of
  // a frame.
  mutable std::uint64_t shownEpoch_ = 0;
  mutable bool shownAnswer_ = false;
  std::vector<ObjectId> children_;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  /// Its local placement before and after the last fixed step it was shown in; the World keeps
  /// it so that drawing can blend the two. Never read by the game.
  struct StepRecord {
    Vec3 beforePosition, afterPosition;
    Quat beforeRotation = Quat::identity(), afterRotation = Quat::identity();
    std::uint64_t began = 0;  ///< the fixed step whose start set `before`
    std::uint64_t ended = 0;  ///< the fixed step whose end set `after`; 0 for none yet
  };
  StepRecord steps_;
};

// ---- Reference helpers that need the full GameObject ----------------------------------------

template <class T>
T* ObjectRef::get() const {
  GameObject* o = get();
  return o ? o->get<T>() : nullptr;
}

template <class T>
T* Ref<T>::operator->() const {
  T* c = get();
  if (!c) throw std::logic_error("use of a component reference that is none");
  return c;
}

}  // namespace lumora
