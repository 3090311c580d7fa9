#pragma once
// The mixer every sound goes through, with named float parameters that scenes expose (the
// master "volume", in decibels: 0 is full volume, `silenceDb` and below silence). Headless it
// keeps the values; the audio backend applies "volume" to the sounds and the music.

#include <map>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace lumora {

class AudioMixer : public Component {
 public:
  std::vector<std::string> exposedParameters{"volume"};  ///< names scripts may set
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

  static void describe(TypeBuilder<AudioMixer>& t);

 private:
  bool exposed(const std::string& name) const;
  std::map<std::string, float> values_;
};

}  // namespace lumora
