/*
 * Connects a component to its owning object, its registered type and the world's scheduler. An
 * operation name is looked up when the call is scheduled, so a bad name throws at once and not
 * when the call falls due. GameObject::attach sets owner_ and type_ after construction, so a
 * component's constructor cannot use these helpers.
 */
#include "engine/scene/Component.h"

#include <stdexcept>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace lumora {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const std::string& Component::typeName() const { return type_->name(); }

void Component::invoke(std::string_view operation, float delaySeconds) {
  const Operation* op = type_->operation(operation);
  if (!op) {
    throw std::invalid_argument(typeName() + " has no operation \"" + std::string(operation) + "\" to invoke");
  }
  // The scheduled call has no event value to hand over, so the 0 passed below only fills the
  // parameter of an operation that takes none.
  if (op->takesFloat) {
    throw std::invalid_argument(typeName() + "." + op->name + " takes a number and cannot be invoked by name");
  }
  World& w = world();
  w.scheduler().delay([this, op] { op->call(*this, 0); }, *this, delaySeconds, w.time().now, w.time().frameCount,
                      op->name);
}

void Component::invokeAt(std::string_view operation, double due) {
  const Operation* op = type_->operation(operation);
  if (!op || op->takesFloat)
    throw std::invalid_argument(typeName() + " has no operation \"" + std::string(operation) + "\" to invoke");
  World& w = world();
  // `due` is already absolute, so the current time is not passed as it is in invoke().
  w.scheduler().delayUntil([this, op] { op->call(*this, 0); }, *this, due, w.time().frameCount, op->name);
}

void Component::startRoutine(Routine routine) {
  if (!owner_->shown()) return;  // a hidden object runs no sequences; the Routine frees itself
  World& w = world();
  w.scheduler().adopt(std::move(routine), *this, w.time().now, w.time().frameCount);
}

ObjectRef Component::find(std::string_view name) const { return world().find(name); }

bool Component::walkable(const Component& c, bool shownOnly) { return !c.gone_ && (!shownOnly || c.owner_->shown()); }

}  // namespace lumora
