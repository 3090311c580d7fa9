/*
 * Follows a clip's playing state by game time. play notes the start and, for a one-shot, looks up
 * the clip's length; update compares the time passed with that length and ends the sound, setting
 * ranOut_ to tell this from a stop. Lengths sit in a table shared between sources.
 */
#include "engine/audio/AudioSource.h"

#include <map>
#include <mutex>

#include "engine/audio/ClipCheck.h"
#include "engine/scene/DataFile.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace lumora {

namespace {

/// How long a sound under assets/sounds lasts, read once a file: none for music, and for a
/// sound that cannot be read (the backend, failing alike, keeps it silent).
std::optional<double> soundSeconds(const std::filesystem::path& assets, const std::string& clip) {
  if (!clip.ends_with(".wav") || !isPlainAssetName(clip)) return std::nullopt;
  static std::mutex guard;
  static std::map<std::filesystem::path, std::optional<double>> known;
  const std::filesystem::path file = assets / "sounds" / clip;
  std::lock_guard lock(guard);
  // A new entry starts without a length, so a file that fails to load is remembered as unknown and
  // not read again.
  auto [it, fresh] = known.try_emplace(file);
  if (fresh) {
    try {
      it->second = checkWav(readDataFile(file, "no such file in sounds"), clip);
    } catch (const LoadError&) {
    }
  }
  return it->second;
}

}  // namespace

void AudioSource::play() {
  playing_ = true;
  ranOut_ = false;
  ++timesPlayed_;
  startedAt_ = world().time().now;
  if (!loop && !length_) length_ = soundSeconds(world().loader().assetsDir(), clip);
}

void AudioSource::stop() { playing_ = false; }

void AudioSource::update() {
  // A 1.5 s clip started at 10.0 ends at the first update at or after 11.5.
  if (playing_ && !loop && length_ && world().time().now - startedAt_ >= *length_) {
    playing_ = false;
    ranOut_ = true;
  }
}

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
