/*
 * Gives the registry one entry for each engine component type listed here, pairing the C++ class
 * with a text name. The renderer also searches the registry by C++ type to find a live component's
 * template fields, and passes over a component whose type has no entry, so models named only in
 * its templates are not loaded ahead.
 */
#include "platform/anim/Animator.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Model.h"
#include "platform/road/Road.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Registry.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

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
  // Collider, the empty base class, gets no entry; only concrete shapes do.
  registry.add<BoxCollider>("BoxCollider");
  registry.add<SphereCollider>("SphereCollider");
  registry.add<CapsuleCollider>("CapsuleCollider");
  registry.add<CylinderCollider>("CylinderCollider");
  registry.add<MeshCollider>("MeshCollider");
  registry.add<PhysicsLayers>("PhysicsLayers");
  registry.add<RigidBody>("RigidBody");
  // The renderer's template walk looks for this type to find the models to load.
  registry.add<Model>("Model");
  registry.add<Light>("Light");
  registry.add<Fog>("Fog");
  registry.add<Road>("Road");
}

}  // namespace lumora
