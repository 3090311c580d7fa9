/*
 * Resolves a stored reference at each use: get() asks the world for the id and may give nullptr,
 * where operator-> throws.
 */
#include "engine/scene/Ref.h"

#include <stdexcept>

#include "engine/scene/Blueprint.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

ObjectRef::ObjectRef(GameObject* object)
    : world_(object ? &object->world() : nullptr), id_(object ? object->id() : ObjectId{}) {}

GameObject* ObjectRef::get() const { return world_ ? world_->get(id_) : nullptr; }

GameObject* ObjectRef::operator->() const {
  GameObject* o = get();
  if (!o) throw std::logic_error("use of an object reference that is none");
  return o;
}

const std::string& TemplateRef::name() const {
  // Static, so the reference returned for an empty template outlives the call.
  static const std::string none;
  return blueprint_ ? blueprint_->name : none;
}

}  // namespace lumora
