#pragma once
// The keys and controller buttons as the player has bound them now, from the saved progress: what
// the window reads every frame, and what the words on the screen that name keys say.

#include <string>

#include "engine/input/Bindings.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"

namespace lumora {

inline Bindings boundNow(const World& world) {
  const SaveStore& store = world.store();
  return Bindings::read([&store](const std::string& key) { return store.readFloat(key); });
}

/// `words` with the default start key and button named as bound now (Bindings::renamed).
inline std::string boundWords(const World& world, const std::string& words) { return boundNow(world).renamed(words); }

}  // namespace lumora
