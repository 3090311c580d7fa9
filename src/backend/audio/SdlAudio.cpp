#include "backend/audio/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipCheck.h"
#include "engine/scene/DataFile.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace lumora {

namespace {

constexpr int kChannels = 32;      // effects sounding at once
constexpr int kRetryFrames = 300;  // syncs between attempts to get a lost device back

// alsa-lib prints its own account of every failure on stderr, a dozen lines for a machine
// without a sound card, where SDL's error already says what went wrong in one. SDL loads the
// library itself; once it has, alsa-lib is given a handler that keeps quiet.
void quietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/, ...) {}

void silenceAlsa() {
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&quietAlsa);
  dlclose(lib);  // only the reference taken here: SDL still holds its own
}

// A file FluidSynth can read instruments from: SoundFont 2 and 3 (RIFF "sfbk") or DLS (RIFF
// "DLS "). Anything else would play the music as silence, with FluidSynth's complaints on stderr.
bool isSoundFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  if (!in.read(head, sizeof head)) return false;
  std::string riff(head, 4), form(head + 8, 4);
  return riff == "RIFF" && (form == "sfbk" || form == "DLS ");
}

float clampedVolume(float sourceVolume) {
  return std::clamp(std::isnan(sourceVolume) ? 0.0f : sourceVolume, 0.0f, 1.0f);
}

int mixerVolume(float sourceVolume, float gain) {
  float v = clampedVolume(sourceVolume) * gain;
  return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

// A duck as the scene gives it: a drop of 0..40 dB, anything else none.
float duckOf(const AudioSource& source) {
  return std::isnan(source.duckMusic) ? 0.0f : std::clamp(source.duckMusic, 0.0f, 40.0f);
}

}  // namespace

std::vector<std::string> SdlAudio::defaultSoundFonts() {
  if (const char* listed = SDL_getenv("SDL_SOUNDFONTS"); listed && *listed) {
    std::vector<std::string> fonts;
    std::string all = listed;
    for (std::size_t start = 0; start <= all.size();) {
      std::size_t end = std::min(all.find_first_of(":;", start), all.size());
      if (end > start) fonts.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    if (!fonts.empty()) return fonts;
  }
  // The system's own choice first, as FluidSynth was built to find it (Debian's: the
  // default-GM alternative), then the places Debian's sound fonts are known to lie.
  std::vector<std::string> fonts;
  if (fluid_settings_t* settings = new_fluid_settings()) {
    char* configured = nullptr;
    if (fluid_settings_getstr_default(settings, "synth.default-soundfont", &configured) == FLUID_OK && configured &&
        *configured) {
      fonts.emplace_back(configured);
    }
    delete_fluid_settings(settings);
  }
  for (const char* known : {"/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2",
                            "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
    if (std::find(fonts.begin(), fonts.end(), known) == fonts.end()) fonts.emplace_back(known);
  }
  return fonts;
}

// ---- Device ----

SdlAudio::SdlAudio(std::filesystem::path assetsDir, std::ostream& log, std::vector<std::string> soundFonts)
    : assets_(std::move(assetsDir)), log_(log), soundFonts_(std::move(soundFonts)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_ << "lumora: no audio (" << SDL_GetError() << "): the game plays silent\n";
    return;
  }
  sdlStarted_ = true;
  silenceAlsa();
  SDL_AddEventWatch(&SdlAudio::eventWatch, this);
  if (!openDevice(false)) return;

  auto found = std::find_if(soundFonts_.begin(), soundFonts_.end(), isSoundFont);
  if (found == soundFonts_.end()) {
    std::string looked;
    for (const std::string& path : soundFonts_) looked += (looked.empty() ? "" : ", ") + path;
    log_ << "lumora: no usable General MIDI soundfont (looked for " << looked << "): the game plays without music\n";
    return;
  }
  soundFont_ = *found;
  Mix_SetSoundFonts(soundFont_.c_str());
  if ((Mix_Init(MIX_INIT_MID) & MIX_INIT_MID) == 0) {
    log_ << "lumora: no MIDI playback (" << Mix_GetError() << "): the game plays without music\n";
    soundFont_.clear();
  }
}

SdlAudio::~SdlAudio() {
  closeDevice();
  if (sdlStarted_) {
    SDL_DelEventWatch(&SdlAudio::eventWatch, this);
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlAudio::openDevice(bool quiet) {
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    if (!quiet) log_ << "lumora: no audio device (" << Mix_GetError() << "): the game plays silent\n";
    return false;
  }
  Mix_AllocateChannels(kChannels);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_S16SYS) {
    limiter_ = std::make_unique<Limiter>(kMakeupDb, kCeilingDb, rate, channels);
    Mix_SetPostMix(&SdlAudio::postMix, limiter_.get());
  }
  open_ = true;
  lostDevice_ = false;
  return true;
}

void SdlAudio::closeDevice() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_SetPostMix(nullptr, nullptr);
  for (auto& [clip, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  for (auto& [clip, m] : musics_)
    if (m) Mix_FreeMusic(m);
  chunks_.clear();
  musics_.clear();
  Mix_CloseAudio();
  open_ = false;
}

void SdlAudio::postMix(void* limiter, Uint8* stream, int bytes) {
  // SDL's audio thread: the limiter is its own, and nothing else here is touched.
  static_cast<Limiter*>(limiter)->process(reinterpret_cast<std::int16_t*>(stream),
                                          static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

int SdlAudio::eventWatch(void* self, SDL_Event* event) {
  // Runs on whichever thread pumps SDL's events: only a flag is set here.
  if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture)
    static_cast<SdlAudio*>(self)->deviceRemoved_ = true;
  return 0;
}

// ---- Clips ----

bool SdlAudio::isMusicClip(const std::string& clip) const {
  return clip.size() >= 4 && clip.compare(clip.size() - 4, 4, ".mid") == 0;
}

void SdlAudio::warnMissing(const std::string& clip, const std::string& why) {
  if (reported_[clip]) return;
  reported_[clip] = true;
  log_ << "lumora: cannot play " << printable(clip) << " (" << printable(why) << "): it stays silent\n";
}

std::string SdlAudio::readClip(const char* folder, const std::string& clip) const {
  if (!isPlainAssetName(clip)) throw LoadError({"\"" + clip + "\" is not a plain file name"});
  return readDataFile(assets_ / folder / clip, std::string("no such file in ") + folder);
}

Mix_Chunk* SdlAudio::decodeSound(const std::string& bytes, const std::string& file) {
  // SDL_mixer would take anything but a WAV file for music and decode all of it at once.
  checkWav(bytes, file);
  Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!c) throw LoadError({file + ": " + Mix_GetError()});
  return c;
}

Mix_Music* SdlAudio::decodeMusic(const std::string& bytes, const std::string& file) {
  checkMidi(bytes, file);
  // Only the MIDI players are asked; they copy what they need, so the bytes may go afterwards.
  Mix_Music* m = Mix_LoadMUSType_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), MUS_MID, 1);
  if (!m) throw LoadError({file + ": " + Mix_GetError()});
  return m;
}

Mix_Chunk* SdlAudio::chunk(const std::string& clip) {
  auto it = chunks_.find(clip);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = nullptr;
  try {
    c = decodeSound(readClip("sounds", clip), (assets_ / "sounds" / clip).string());
  } catch (const LoadError& e) {
    warnMissing(clip, e.what());
  }
  chunks_[clip] = c;
  return c;
}

Mix_Music* SdlAudio::music(const std::string& clip) {
  auto it = musics_.find(clip);
  if (it != musics_.end()) return it->second;
  Mix_Music* m = nullptr;
  try {
    m = decodeMusic(readClip("music", clip), (assets_ / "music" / clip).string());
  } catch (const LoadError& e) {
    warnMissing(clip, e.what());
  }
  musics_[clip] = m;
  return m;
}

// ---- Following the sources ----

void SdlAudio::start(const Key& key, Track& track, AudioSource& source, const Gains& gains) {
  silence(key, track);
  if (source.clip.empty()) return;
  if (isMusicClip(source.clip)) {
    if (!hasMusic()) return;
    Mix_Music* m = music(source.clip);
    if (!m) return;
    // One music stream: the newest music source takes it over.
    for (auto& [otherKey, other] : tracks_) other.music = false;
    musicLevel_ = clampedVolume(source.volume) * gains.music;
    applyMusicVolume();
    if (Mix_PlayMusic(m, source.loop ? -1 : 1) != 0) {
      warnMissing(source.clip, Mix_GetError());
      return;
    }
    track.music = true;
  } else {
    Mix_Chunk* c = chunk(source.clip);
    if (!c) return;
    int channel = Mix_PlayChannel(-1, c, source.loop ? -1 : 0);
    if (channel < 0) return;  // every channel busy: this one is dropped
    Mix_Volume(channel, mixerVolume(source.volume, gains.effects));
    if (source.loop) pitch_.attach(channel, c, source.pitch);
    track.channel = channel;
    track.duckMusic = duckOf(source);
  }
  started_.push_back(source.clip);
}

void SdlAudio::silence(const Key& /*key*/, Track& track) {
  if (track.channel >= 0) Mix_HaltChannel(track.channel);
  if (track.music) Mix_HaltMusic();
  track.channel = -1;
  track.music = false;
}

void SdlAudio::sync(World& world) {
  if (!sdlStarted_) return;
  if (deviceRemoved_.exchange(false) && open_) {
    closeDevice();
    lostDevice_ = true;
    retryCountdown_ = 0;
    for (auto& [key, track] : tracks_) {
      track.cutOff = track.channel >= 0 || track.music;
      track.channel = -1;
      track.music = false;
    }
  }
  bool reopened = false;
  if (!open_) {
    if (!lostDevice_ || retryCountdown_-- > 0) return;
    if (!openDevice(true)) {
      retryCountdown_ = kRetryFrames;
      return;
    }
    reopened = true;
  }

  // The sources and the mixer, as the world has them now.
  struct Seen {
    Key key;
    AudioSource* source;
    bool shown;
  };
  std::vector<Seen> sources;
  for (AudioSource* s : world.components<AudioSource>()) {
    const GameObject& object = s->gameObject();
    sources.push_back({Key{object.id().index, object.id().generation, s}, s, object.shown()});
  }
  const AudioMixer* mixer = world.shown<AudioMixer>().front();
  const Gains gains = mixer ? Gains{mixer->musicGain(), mixer->effectsGain()} : Gains{};

  for (auto& [key, track] : tracks_) track.seen = false;
  // First what has ended on its own, so a channel freed here can serve a new start below.
  for (auto& [key, source, shown] : sources) {
    auto it = tracks_.find(key);
    if (it == tracks_.end()) continue;
    Track& track = it->second;
    const bool cut = track.cutOff;
    bool ended = (track.channel >= 0 && !Mix_Playing(track.channel)) || (track.music && !Mix_PlayingMusic()) || cut;
    if (ended) {
      track.channel = -1;
      track.music = false;
      track.cutOff = false;
      // A one-shot that runs out stops playing by itself, after its length of game time. One cut
      // off with the device is over; if played again since, that newer play is started below.
      if (cut && !source->loop && source->timesPlayed() == track.lastTimesPlayed) source->markFinished();
    }
  }
  for (auto& [key, source, shown] : sources) {
    Track& track = tracks_[key];
    track.seen = true;
    bool newPlay = source->timesPlayed() > track.lastTimesPlayed;
    track.lastTimesPlayed = source->timesPlayed();
    bool sounding = track.channel >= 0 || track.music;
    if (!shown || (!source->isPlaying() && !source->ranOut())) {
      silence(key, track);  // a hidden object is not heard; a play while hidden is not kept for later
    } else if (newPlay || (reopened && source->loop && !sounding)) {
      start(key, track, *source, gains);
    }
    if (track.channel >= 0) Mix_Volume(track.channel, mixerVolume(source->volume, gains.effects));
    if (track.channel >= 0 && source->loop) pitch_.set(track.channel, source->pitch);
    if (track.music) musicLevel_ = clampedVolume(source->volume) * gains.music;
  }
  // Sources destroyed since the last sync fall silent.
  for (auto it = tracks_.begin(); it != tracks_.end();) {
    if (it->second.seen) {
      ++it;
    } else {
      silence(it->first, it->second);
      it = tracks_.erase(it);
    }
  }
  if (!Mix_PlayingMusic()) musicLevel_ = gains.music;
  followDuck(world.time().now);
  applyMusicVolume();
}

void SdlAudio::followDuck(double now) {
  float target = 0;
  for (const auto& [key, track] : tracks_)
    if (track.channel >= 0) target = std::max(target, track.duckMusic);
  // Down at once, under the loud moment; back up gently, so the music does not jump in.
  double elapsed = lastSync_ < 0 ? 0 : std::max(now - lastSync_, 0.0);
  lastSync_ = now;
  duckDb_ = std::max(target, duckDb_ - static_cast<float>(elapsed) * kDuckReleaseDbPerSecond);
}

float SdlAudio::musicDuckDb() const { return std::max(duckDb_, paused_ ? kPauseDuckDb : 0.0f); }

void SdlAudio::applyMusicVolume() {
  if (!open_) return;
  Mix_VolumeMusic(mixerVolume(1, musicLevel_ * std::pow(10.0f, -musicDuckDb() / 20)));
}

void SdlAudio::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (open_ && paused) Mix_Pause(-1);
  if (open_ && !paused) Mix_Resume(-1);
  applyMusicVolume();
}

// ---- What tests look at ----

int SdlAudio::musicVolume() const { return open_ ? Mix_VolumeMusic(-1) : -1; }

int SdlAudio::loudestEffectVolume() const {
  int loudest = -1;
  for (const auto& [key, track] : tracks_)
    if (open_ && track.channel >= 0 && Mix_Playing(track.channel))
      loudest = std::max(loudest, Mix_Volume(track.channel, -1));
  return loudest;
}

int SdlAudio::soundingChunks() const { return open_ ? Mix_Playing(-1) : 0; }

int SdlAudio::pausedChunks() const { return open_ ? Mix_Paused(-1) : 0; }

bool SdlAudio::musicSounding() const { return open_ && Mix_PlayingMusic(); }

}  // namespace lumora
