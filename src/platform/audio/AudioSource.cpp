/*
 * Keeps a sound's playing flag and a count of its starts; no sound is produced here.
 */
#include "platform/audio/AudioSource.h"

namespace lumora {

void AudioSource::play() {
  playing_ = true;
  // Counts restarts too: play() twice without a stop() adds two, while playing_ just stays true.
  ++timesPlayed_;
}

void AudioSource::stop() { playing_ = false; }

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .fileName()
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("duckMusic", &AudioSource::duckMusic)
      .field("pitch", &AudioSource::pitch)
      .operation("Play", &AudioSource::play)
      .operation("Stop", &AudioSource::stop);
}

}  // namespace lumora
