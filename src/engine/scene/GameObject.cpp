/*
 * Keeps an object's name, place in the tree, shown state and components in step with its world.
 * Parent and children are held as ids and resolved through the world at each use. The shown state
 * depends on all ancestors, so each object caches its answer against the world's shownEpoch_,
 * which setActive and setParent advance to make every cached answer stale at once.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace lumora {

GameObject::GameObject(World& world, ObjectId id, std::string name) : world_(world), id_(id), name_(std::move(name)) {}

void GameObject::setName(std::string name) {
  // The old entry goes while name_ still holds the old name, as the world is given only the
  // object.
  world_.unindexName(*this);
  name_ = std::move(name);
  world_.indexName(*this);
}

bool GameObject::shown() const {
  if (shownEpoch_ == world_.shownEpoch_) return shownAnswer_;
  bool answer = true;
  for (const GameObject* o = this; o; o = o->parent()) {
    if (!o->activeSelf_) {
      answer = false;
      break;
    }
  }
  shownEpoch_ = world_.shownEpoch_;
  shownAnswer_ = answer;
  return answer;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  bool parentShown = !parent() || parent()->shown();
  activeSelf_ = active;
  // Advanced before the world is told, so that callbacks asking shown() get the new state and not
  // a cached one.
  ++world_.shownEpoch_;
  if (!parentShown) return;  // still hidden by an ancestor: nothing to tell anyone
  if (active) {
    world_.becameShown(*this);
  } else {
    world_.becameHidden(*this);
  }
}

GameObject* GameObject::parent() const { return parent_.isNone() ? nullptr : world_.get(parent_); }

GameObject* GameObject::child(std::string_view name) const {
  for (ObjectId id : children_) {
    GameObject* c = world_.get(id);
    if (c && c->name_ == name) return c;
  }
  return nullptr;
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPlacement) {
  // Meeting this object on the way up from the new parent would mean a loop, and the upward walks
  // in shown() and persistent() would never end.
  for (GameObject* p = newParent; p; p = p->parent()) {
    if (p == this) throw std::logic_error("an object cannot become a part of itself");
  }
  // Read while the old parent still applies; scale is not carried over.
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  if (GameObject* old = parent()) std::erase(old->children_, id_);
  parent_ = newParent ? newParent->id_ : ObjectId{};
  ++world_.shownEpoch_;
  if (newParent) newParent->children_.push_back(id_);
  if (keepWorldPlacement) {
    transform_.setPosition(pos);
    transform_.setRotation(rot);
  }
}

void GameObject::keepAcrossScenes() {
  GameObject* root = this;
  while (root->parent()) root = root->parent();
  root->persistent_ = true;
}

bool GameObject::persistent() const {
  const GameObject* root = this;
  while (root->parent()) root = root->parent();
  return root->persistent_;
}

Component* GameObject::get(const ComponentType& type) const {
  for (auto& c : components_) {
    if (&c->type() == &type) return c.get();
  }
  return nullptr;
}

Component& GameObject::add(const ComponentType& type) {
  auto c = type.make();
  Component& ref = *c;
  attach(std::move(c), &type);
  return ref;
}

void GameObject::attach(std::unique_ptr<Component> c, const ComponentType* type) {
  if (!type) {
    const Component& made = *c;
    // typeid of a reference gives the object's dynamic type, which finds the registration when
    // add<T>() passes no type.
    type = world_.registry().find(std::type_index(typeid(made)));
    if (!type) throw std::logic_error(std::string("component type is not registered: ") + typeid(made).name());
  }
  c->owner_ = this;
  c->type_ = type;
  Component& ref = *c;
  components_.push_back(std::move(c));
  world_.joined(ref);
  // Waking comes last, so the callbacks find the owner, the type and the component's place in the
  // list already set.
  if (shown()) world_.wake(ref);
}

}  // namespace lumora
