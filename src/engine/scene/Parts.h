#pragma once
// The parts of a scene a component reaches through a reference the scene may leave unfilled: a
// panel to show or hide, a template and the point to place its copy at. Each does what it is
// asked when the parts are there and nothing when one is missing, so that a scene without a
// part never holds up the game's logic. Labels have theirs beside Text (ui/Widgets.h).

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/World.h"

namespace lumora {

/// Shows or hides `object`; nothing when there is none.
inline void setShown(const ObjectRef& object, bool shown) {
  if (GameObject* o = object.get()) o->setActive(shown);
}

/// Places a copy of `prefab` at `point`'s position and rotation. Returns false, placing
/// nothing, when the template or the point is missing.
inline bool placeCopyAt(World& world, const TemplateRef& prefab, const ObjectRef& point) {
  GameObject* at = point.get();
  if (!prefab || !at) return false;
  world.instantiate(prefab, at->transform().position(), at->transform().rotation());
  return true;
}

}  // namespace lumora
