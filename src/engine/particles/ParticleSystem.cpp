#include "engine/particles/ParticleSystem.h"

#include "engine/scene/World.h"

namespace lumora {

void ParticleSystem::play() {
  ++timesPlayed_;
  lastPlayed_ = world().time().now;
}

void ParticleSystem::onEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
  // Each particle is drawn every frame of its burst: a few thousand is plenty.
  t.field("count", &ParticleSystem::count)
      .range(0, 5000)
      .field("lifetime", &ParticleSystem::lifetime)
      .range(0)
      .field("speed", &ParticleSystem::speed)
      .field("size", &ParticleSystem::size)
      .range(0)
      .field("color", &ParticleSystem::color)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .operation("Play", &ParticleSystem::play);
}

}  // namespace lumora
