/*
 * Records when a burst began; the renderer works out its particles from that time and the play
 * count.
 */
#include "platform/particles/ParticleSystem.h"

#include "platform/scene/World.h"

namespace lumora {

void ParticleSystem::play() {
  // Feeds the renderer's seed, so a replay scatters its particles anew.
  ++timesPlayed_;
  // The burst's age is counted from here.
  lastPlayed_ = world().time().now;
}

void ParticleSystem::onEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
  t.field("count", &ParticleSystem::count)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("speed", &ParticleSystem::speed)
      .field("size", &ParticleSystem::size)
      .field("color", &ParticleSystem::color)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .operation("Play", &ParticleSystem::play);
}

}  // namespace lumora
