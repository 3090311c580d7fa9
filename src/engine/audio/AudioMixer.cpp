/*
 * Stores decibel values by name and turns them into gain factors; both setting and reading go
 * through the list of exposed names.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace lumora {

bool AudioMixer::exposed(const std::string& name) const {
  return std::find(exposedParameters.begin(), exposedParameters.end(), name) != exposedParameters.end();
}

bool AudioMixer::setFloat(const std::string& name, float value) {
  if (!exposed(name)) return false;
  values_[name] = value;
  return true;
}

bool AudioMixer::getFloat(const std::string& name, float& value) const {
  if (!exposed(name)) return false;
  auto it = values_.find(name);
  value = it == values_.end() ? 0.0f : it->second;
  return true;
}

float AudioMixer::gainOf(const std::string& name) const {
  float db = 0;
  getFloat(name, db);
  // A NaN would fail the silence comparison below and end up in the gain.
  if (std::isnan(db)) db = 0;
  const float silence = std::isnan(silenceDb) ? -80.0f : std::clamp(silenceDb, -80.0f, 0.0f);
  // -20 dB gives 0.1 and -6 dB about 0.5; with silenceDb at -80, a value of -80 gives exactly 0
  // instead of 0.0001.
  return db <= silence ? 0.0f : std::pow(10.0f, std::min(db, 20.0f) / 20.0f);
}

float AudioMixer::volumeGain() const { return gainOf("volume"); }

void AudioMixer::describe(TypeBuilder<AudioMixer>& t) {
  t.field("exposedParameters", &AudioMixer::exposedParameters).field("silenceDb", &AudioMixer::silenceDb).range(-80, 0);
}

}  // namespace lumora
