// Fuzzes the scene and template reader with the game's whole registry. The first byte picks
// what the rest is read as: even, a scene; odd, a template. Placed and named templates come from
// the real assets, so the input can reach every template the game has.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "game/Components.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lumora::Registry* registry = [] {
    auto* r = new lumora::Registry();
    lumora::registerAllComponents(*r);
    return r;
  }();
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  lumora::SceneLoader loader(*registry, LUMORA_REAL_ASSETS);
  try {
    if (data[0] % 2 == 0) {
      loader.sceneFromText(text, "fuzz.json");
    } else {
      loader.templateFromText(text, "fuzz.json");
    }
  } catch (const lumora::LoadError&) {
  }
  return 0;
}
