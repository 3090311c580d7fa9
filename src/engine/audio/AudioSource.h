#pragma once
// A sound that can play: one clip from assets/sounds or assets/music. Headless it only keeps
// its state (playing or not, how often started), which is all the game's logic looks at; the
// window's audio backend makes it heard. A one-shot sound stops playing once its clip's length
// of game time has passed, read from the WAV file, in a window as headless, so that a run
// checked headless plays as it did in the window; music, and a sound that cannot be read,
// play until stopped.

#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class AudioSource : public Component {
 public:
  std::string clip;          ///< plain file name under assets/sounds (.wav) or assets/music (.mid), "" for none
  float volume = 1;          ///< 0..1, scaled by the mixer's volume
  bool loop = false;         ///< true: plays until stopped; false: once through the clip
  bool playOnAwake = false;  ///< starts playing each time the object is shown
  float duckMusic = 0;       ///< decibels, 0..40: the music drops this far while this clip sounds (a crash)
  float pitch = 1;           ///< for a looping clip, its playback rate: 1 as recorded, 2 an octave up (0.25..4)

  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  int timesPlayed() const { return timesPlayed_; }  ///< play() calls so far, for tests and the backend
  /// Whether a one-shot stopped by itself, its clip's length after it started (not by stop()):
  /// the backend lets what still sounds of it play out.
  bool ranOut() const { return ranOut_; }
  /// Called by the audio backend when a one-shot clip was cut off (the output device went
  /// away): no longer playing.
  void markFinished() { playing_ = false; }

  void onEnable() override;
  void update() override;
  static void describe(TypeBuilder<AudioSource>& t);

 private:
  bool playing_ = false;
  bool ranOut_ = false;
  int timesPlayed_ = 0;
  double startedAt_ = 0;          // game seconds at the last play()
  std::optional<double> length_;  // a one-shot's clip, in seconds, once read; none: unknown
};

}  // namespace lumora
