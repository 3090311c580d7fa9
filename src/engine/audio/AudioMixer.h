#pragma once
// The mixer every sound goes through, with named float parameters that scenes expose, all in
// decibels (0 is full volume, `silenceDb` and below silence): the master "volume", and
// "musicVolume" and "effectsVolume" under it for the music and the sound effects. Headless it
// keeps the values; the audio backend applies them to the music and the sounds.

#include <map>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class AudioMixer : public Component {
 public:
  std::vector<std::string> exposedParameters{"volume", "musicVolume", "effectsVolume"};  ///< names scripts may set
  /// dB, -80..0: a "volume" at or below it is silence. A volume slider's left end, so that every
  /// place right of it is heard and the end itself is quiet.
  float silenceDb = -80;

  /// Sets an exposed parameter; false (and nothing set) for a name that is not exposed.
  bool setFloat(const std::string& name, float value);
  /// Reads an exposed parameter into `value` (0 until first set); false for an unknown name.
  bool getFloat(const std::string& name, float& value) const;
  /// The master volume as a gain factor 0..1, from "volume" in decibels (0 at `silenceDb`, at most
  /// 20 dB).
  float volumeGain() const;
  /// The music's gain 0..1: the master volume's times "musicVolume"'s.
  float musicGain() const { return volumeGain() * gainOf("musicVolume"); }
  /// The sound effects' gain 0..1: the master volume's times "effectsVolume"'s.
  float effectsGain() const { return volumeGain() * gainOf("effectsVolume"); }

  static void describe(TypeBuilder<AudioMixer>& t);

 private:
  bool exposed(const std::string& name) const;
  /// The gain of a parameter in decibels, as volumeGain describes; 1 for one not set or not exposed.
  float gainOf(const std::string& name) const;
  std::map<std::string, float> values_;
};

}  // namespace lumora
