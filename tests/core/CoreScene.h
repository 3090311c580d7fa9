#pragma once
// Small helpers shared by the run-core tests (worlds are TestWorld(registerGameComponents)):
// stepping by whole fixed steps, calling public operations by name as a scene's button would, and
// reading registered fields by name.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "game/Components.h"
#include "support/TestWorld.h"

namespace lumora::test {

/// Runs `count` frames of one fixed step each (the first of them also runs every start()).
inline void fixedSteps(TestWorld& w, int count) {
  for (int i = 0; i < count; ++i) w.world->frame(Time::kFixedStepSeconds);
}

/// Calls the public operation `operation` of the `type` component on `object` through the
/// registry, as a UI binding does.
inline void call(TestWorld& w, const std::string& object, const std::string& type, const std::string& operation) {
  const ComponentType& t = w.registry.get(type);
  const Operation* op = t.operation(operation);
  if (!op) throw std::logic_error(type + " has no operation " + operation);
  Component* c = w.object(object).get(t);
  if (!c) throw std::logic_error(object + " carries no " + type);
  op->call(*c, 0);
}

/// The value of the registered field `field` of the `type` component on `object`, as the
/// debug view reads it (lets one test body serve both tracks' twins).
inline nlohmann::json fieldOf(TestWorld& w, const std::string& object, const std::string& type,
                              const std::string& field) {
  const ComponentType& t = w.registry.get(type);
  const FieldInfo* f = t.field(field);
  if (!f) throw std::logic_error(type + " has no field " + field);
  Component* c = w.object(object).get(t);
  if (!c) throw std::logic_error(object + " carries no " + type);
  return f->read(*c);
}

}  // namespace lumora::test
