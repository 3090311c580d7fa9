#pragma once
// The game's table of components: every component type the scene files may name.

namespace lumora {

class Registry;

/// Registers the engine's components and every game component, each under its scene name.
void registerAllComponents(Registry& registry);

}  // namespace lumora
