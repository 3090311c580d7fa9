/*
 * Walks a list of timed actions with one cursor and turns them into input state or deferred UI
 * events. applyDue consumes the due ones before a frame; apply sets keys, axes, pointer and
 * buttons on the world's Input at once, while post queues the rest in the world. A queued event
 * looks up its target when it runs, then is delivered as an OutsideCall or leaves a log note with
 * its script line.
 */
#include "program/ScriptPlayer.h"

#include <ostream>

#include "engine/input/Input.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/ui/Widgets.h"

namespace lumora {

namespace {
constexpr double kTolerance = 1e-9;  // seconds: a time written as a frame's start lands on that frame

const char* operationOf(ScriptAction::Kind kind) {
  switch (kind) {
    case ScriptAction::Kind::Press:
      return "press";
    case ScriptAction::Kind::Release:
      return "release";
    case ScriptAction::Kind::Slider:
      return "setValue";
    // Click ends up here; post hands Call to call() before asking for a name.
    default:
      return "click";
  }
}
}  // namespace

bool ScriptPlayer::applyDue(World& world, double frameStart) {
  // Stops at the first action not yet due, so the list must be in time order. An action at 0.05 s
  // still lands on a frame starting at 0.0499999999 s.
  while (next_ < actions_.size() && actions_[next_].time <= frameStart + kTolerance) {
    const ScriptAction& a = actions_[next_++];
    if (a.kind == ScriptAction::Kind::Quit) return false;
    apply(world, a);
  }
  return true;
}

void ScriptPlayer::apply(World& world, const ScriptAction& a) {
  Input& input = world.input();
  switch (a.kind) {
    case ScriptAction::Kind::Key:
      input.pressKey(a.key);
      break;
    case ScriptAction::Kind::Axis:
      input.setAxisTarget(a.axis, a.value);
      break;
    case ScriptAction::Kind::Pointer:
      input.setPointer(a.position);
      break;
    case ScriptAction::Kind::Button:
      input.setButton(a.button, a.down);
      break;
    case ScriptAction::Kind::Quit:
      break;
    case ScriptAction::Kind::Click:
    case ScriptAction::Kind::Press:
    case ScriptAction::Kind::Release:
    case ScriptAction::Kind::Slider:
    case ScriptAction::Kind::Call:
      post(world, a);
      break;
  }
}

// The queued lambda copies the action but only refers to the player and the world, so both must
// outlive it.
void ScriptPlayer::post(World& world, const ScriptAction& a) {
  // The target is looked up when the event is delivered, as a pointer would find it then.
  world.post([this, &world, a] {
    if (a.kind == ScriptAction::Kind::Call) return call(world, a);
    const bool slider = a.kind == ScriptAction::Kind::Slider;
    ObjectRef target = world.find(a.name);
    const char* type = slider ? "Slider" : "Button";
    if (GameObject* o = target.get(); o && o->get(*world.registry().find(type))) {
      OutsideCall c{.path = {}, .ordinal = 0, .type = type, .operation = operationOf(a.kind), .argument = {}};
      if (slider) c.argument = a.value;
      world.describeTarget(*o, c);
      world.deliver(c);
      return;
    }
    log_ << "lumora: input line " << a.line << ": no shown " << (slider ? "slider" : "button") << " named \"" << a.name
         << "\"; ignored\n";
  });
}

// Checks type, operation, argument and carrier in that order; the first mismatch is logged and
// nothing is delivered.
void ScriptPlayer::call(World& world, const ScriptAction& a) {
  auto note = [&](const std::string& why) {
    log_ << "lumora: input line " << a.line << ": call " << a.type << "." << a.operation << ": " << why
         << "; ignored\n";
  };
  const ComponentType* type = world.registry().find(a.type);
  if (!type) return note("no component type of that name");
  const Operation* op = type->operation(a.operation);
  if (!op) return note(a.type + " has no such operation");
  if (op->takesFloat && !a.argument) return note("the operation needs a number");
  if (!op->takesFloat && a.argument) return note("the operation takes no number");
  if (!world.firstComponent(*type)) return note("no object carries " + a.type);
  world.deliver({.path = {}, .ordinal = 0, .type = a.type, .operation = a.operation, .argument = a.argument});
}

}  // namespace lumora
