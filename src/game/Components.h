#pragma once
// The game's table of components: every component type the scene files may name.

namespace lumora {

class Registry;

/// Registers the engine's components and every game component, each under its scene name.
void registerAllComponents(Registry& registry);
/// Only the game's own components (tests add them to a world that has the engine's already).
void registerGameComponents(Registry& registry);

// One per subsystem, each in its folder's Register.cpp.
void registerCoreComponents(Registry& registry);
void registerProgressComponents(Registry& registry);
void registerTrackComponents(Registry& registry);
void registerGarageComponents(Registry& registry);
void registerSettingsComponents(Registry& registry);
void registerEffectsComponents(Registry& registry);
void registerHudComponents(Registry& registry);
void registerReplayComponents(Registry& registry);

}  // namespace lumora
