/*
 * Enters the engine's component types in a Registry, each under a text name. The names are plain
 * literals that here match the class names, but nothing ties the two together: renaming a class
 * leaves its registered name as it was, and editing a literal changes the name without touching
 * the class. The game's own components, such as supraScript, are not among the types added here.
 */
#include "engine/anim/Animator.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Model.h"
#include "engine/road/Road.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Registry.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"

namespace lumora {

void registerEngineComponents(Registry& registry) {
  registry.add<Text>("Text");
  registry.add<Button>("Button");
  registry.add<Slider>("Slider");
  registry.add<TextField>("TextField");
  registry.add<Picture>("Picture");
  registry.add<PauseRequest>("PauseRequest");
  registry.add<UiRect>("UiRect");
  registry.add<AudioSource>("AudioSource");
  registry.add<ParticleSystem>("ParticleSystem");
  registry.add<AudioMixer>("AudioMixer");
  registry.add<Animator>("Animator");
  registry.add<Camera>("Camera");
  registry.add<BoxCollider>("BoxCollider");
  registry.add<SphereCollider>("SphereCollider");
  registry.add<CapsuleCollider>("CapsuleCollider");
  registry.add<CylinderCollider>("CylinderCollider");
  registry.add<MeshCollider>("MeshCollider");
  registry.add<PhysicsLayers>("PhysicsLayers");
  registry.add<RigidBody>("RigidBody");
  registry.add<Model>("Model");
  registry.add<Light>("Light");
  registry.add<Fog>("Fog");
  registry.add<Road>("Road");
}

}  // namespace lumora
