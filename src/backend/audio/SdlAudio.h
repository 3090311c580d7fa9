#pragma once
// The window's sound: makes every AudioSource in a world heard through SDL2_mixer. The windowed
// loop owns one SdlAudio and calls sync(world) once a frame from the world's draw hook; nothing
// else needs calling. Sound effects (.wav, from ASSETS/sounds) play as chunks on mixer channels;
// music (.mid, from ASSETS/music) plays through FluidSynth with a General MIDI soundfont, one
// stream at a time. The first shown AudioMixer's "volume" scales music and effects alike, and its
// "musicVolume" and "effectsVolume" each one of them.
// The music steps aside for a loud moment: while a clip whose source has `duckMusic` sounds, the
// music drops that many decibels, and comes back at kDuckReleaseDbPerSecond once it has ended.
// While the game is paused (setPaused) the effects hold where they are and the music plays on
// kPauseDuckDb lower. A looping effect plays at its source's `pitch` (Pitch.h).
//
// Without an audio device, or without a soundfont for the music, the game goes on silent (or
// without music) after one warning line; a clip file that is missing or damaged is one warning
// too. When the
// output device goes away (SDL_AUDIODEVICEREMOVED), the mixer is closed and opened again on
// the default device (at once, then every few seconds until one answers): looping sources that
// were playing start over, one-shots that were cut off count as finished.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "backend/audio/Limiter.h"
#include "backend/audio/Pitch.h"
#include "engine/scene/Handle.h"

struct Mix_Chunk;
struct _Mix_Music;  // NOLINT(bugprone-reserved-identifier): SDL_mixer's own name for Mix_Music
union SDL_Event;

namespace lumora {

class AudioSource;
class World;

class SdlAudio {
 public:
  /// The General MIDI soundfonts to try, in order: the paths SDL_SOUNDFONTS lists (separated
  /// by ':' or ';', as SDL_mixer reads it) when it is set, else FluidSynth's configured default
  /// sound font and then Debian's known places, each once.
  static std::vector<std::string> defaultSoundFonts();

  /// Opens the default output device. `assetsDir` holds music/ and sounds/; warnings go to `log`.
  explicit SdlAudio(std::filesystem::path assetsDir, std::ostream& log,
                    std::vector<std::string> soundFonts = defaultSoundFonts());
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio();

  /// Makes real playback follow every AudioSource of `world`: a source whose timesPlayed() grew
  /// since the last sync starts its clip (from the top), one stopped stops (one that ran out
  /// plays out), a one-shot cut off with the device is told markFinished(). Sources on hidden or
  /// destroyed objects fall silent. Applies the first shown AudioMixer's musicGain() to the music
  /// and its effectsGain() to the rest.
  void sync(World& world);
  /// The game is paused (true) or runs again (false): effects pause and resume, the music ducks.
  /// sync is not called while paused; nothing else changes.
  void setPaused(bool paused);

  static constexpr float kPauseDuckDb = 12;  ///< the music's drop while paused
  /// The whole mix's make-up gain, dB, and the ceiling no sample passes, dBFS (Limiter.h): a
  /// typical session at full volume about -16 LUFS with its true peaks under -1 dBTP
  /// (bench/mix_bench).
  static constexpr float kMakeupDb = 9;
  static constexpr float kCeilingDb = -2.3f;
  static constexpr float kDuckReleaseDbPerSecond = 20;  ///< how fast the music comes back after a duck

  // ---- Reading clips ----
  // Each clip is a plain file name, read whole through the checked reader (a plain file of at
  // most 32 MB; never a folder, pipe or device), checked (ClipCheck.h) and decoded from memory. A clip that cannot be
  // read or decoded is one line on the log, once, and stays silent.

  /// A sound effect from the bytes of a WAV file, converted for the open device (the caller
  /// frees it with Mix_FreeChunk). Throws LoadError naming `file` when checkWav refuses it, SDL
  /// cannot read it, or no device is open.
  static Mix_Chunk* decodeSound(const std::string& bytes, const std::string& file);
  /// Music from the bytes of a MIDI file (the caller frees it with Mix_FreeMusic). Throws
  /// LoadError naming `file` when checkMidi refuses it or no MIDI player takes it.
  static _Mix_Music* decodeMusic(const std::string& bytes, const std::string& file);

  bool isOpen() const { return open_; }                  ///< an output device is in use
  bool hasMusic() const { return !soundFont_.empty(); }  ///< a soundfont was found for MIDI
  const std::string& soundFont() const { return soundFont_; }

  // ---- What tests look at ----
  /// Every clip whose playback this backend started, in order (one entry per start).
  const std::vector<std::string>& startedClips() const { return started_; }
  /// The music volume set on the mixer, 0..128 (MIX_MAX_VOLUME); -1 while no device is open.
  int musicVolume() const;
  /// The highest volume, 0..128, of the effects sounding now; -1 while none sounds.
  int loudestEffectVolume() const;
  /// How many chunks and music streams are sounding now (paused ones included).
  int soundingChunks() const;
  /// Effects on hold while the game is paused.
  int pausedChunks() const;
  /// Decibels the music is ducked by now, for a sounding clip or the pause.
  float musicDuckDb() const;
  bool musicSounding() const;

 private:
  // A source is known by its object's handle and its own address: a destroyed object's handle
  // never comes back, so a new component at a recycled address is a new key.
  using Key = std::tuple<std::uint32_t, std::uint32_t, const AudioSource*>;
  struct Track {
    int lastTimesPlayed = 0;
    bool seen = false;    // met in this sync
    int channel = -1;     // mixer channel of a sounding effect
    bool music = false;   // this source owns the music stream
    bool cutOff = false;  // was sounding when the device went away
    float duckMusic = 0;  // the source's duckMusic when its clip started
  };

  bool openDevice(bool quiet);
  void closeDevice();
  struct Gains {
    float music = 1, effects = 1;  // 0..1, from the mixer
  };
  void start(const Key& key, Track& track, AudioSource& source, const Gains& gains);
  void silence(const Key& key, Track& track);
  bool isMusicClip(const std::string& clip) const;
  std::string readClip(const char* folder, const std::string& clip) const;
  Mix_Chunk* chunk(const std::string& clip);
  _Mix_Music* music(const std::string& clip);
  void warnMissing(const std::string& clip, const std::string& why);
  void followDuck(double now);
  void applyMusicVolume();
  static int eventWatch(void* self, SDL_Event* event);
  static void postMix(void* limiter, std::uint8_t* stream, int bytes);

  std::filesystem::path assets_;
  std::ostream& log_;
  std::vector<std::string> soundFonts_;
  std::string soundFont_;  // the one in use, "" for none
  bool sdlStarted_ = false;
  bool open_ = false;
  bool lostDevice_ = false;  // closed after a removal: retried now and then
  int retryCountdown_ = 0;
  std::atomic<bool> deviceRemoved_{false};
  std::map<Key, Track> tracks_;
  std::map<std::string, Mix_Chunk*> chunks_;  // nullptr: failed to load, already reported
  std::map<std::string, _Mix_Music*> musics_;
  std::map<std::string, bool> reported_;
  std::vector<std::string> started_;
  float musicLevel_ = 1;  // the music source's volume times the mixer's gain, before any duck
  float duckDb_ = 0;      // the music's drop for sounding clips, easing back after they end
  double lastSync_ = -1;  // game time of the last sync, for the duck's release
  bool paused_ = false;
  ChannelPitch pitch_;                // looping effects at their sources' pitch
  std::unique_ptr<Limiter> limiter_;  // the mixed output's make-up gain and ceiling, while a device is open
};

}  // namespace lumora
