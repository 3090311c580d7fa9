// The sound mix as it comes out of the speakers: the game's own clips, at the volumes and ducks
// its scene and templates give them, played through the real sound back end (SdlAudio on
// SDL2_mixer and FluidSynth) into SDL's disk audio driver, and the capture read back.
//
//   mix_bench [--assets DIR]
//
// Each music and each effect is captured alone, the device running as fast as it can
// (SDL_DISKAUDIODELAY=0); then, in real time, the race music with a crash, a smash and a present
// all at once. It prints, in dBFS of the 16-bit output:
//   - each music's loud level (the 95th percentile of its 50 ms peaks) and its longest lull (the
//     longest stretch whose 50 ms RMS stays under -30 dBFS) with that stretch's level;
//   - each effect's peak, and how far it stands over each music's loud level;
//   - the pile-up's highest sample (32767 would be clipping) and the race music's RMS over 0.4 s
//     before the crash and from 1.62 to 1.82 s after it, the crash just over and the music still
//     coming back from under it;
//   - a typical session's integrated loudness (LUFS, ITU-R BS.1770-4) and true peak (dBTP, four
//     times oversampled), captured in real time: the menu, a run with its pickups and crash, the
//     menu again.
// Figures are in docs/tuning.md. Needs a General MIDI soundfont (tools/packages.txt).
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "BenchWorld.h"
#include "backend/audio/SdlAudio.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/DataFile.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ScriptedFrames.h"
#include "game/Components.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kRate = 44100;      // SdlAudio opens the device at 44.1 kHz, 16-bit stereo
constexpr int kFrameBytes = 4;    // one stereo frame of 16-bit samples
constexpr double kWindow = 0.05;  // seconds per level window

// ---- The game's sources, as its files give them ----

/// Every AudioSource component in the scene and templates, by clip: the first one found.
std::map<std::string, json> gameSources(const fs::path& assets) {
  std::map<std::string, json> found;
  auto walk = [&](auto&& self, const json& object) -> void {
    for (const json& c : object.value("components", json::array()))
      if (c.value("type", "") == "AudioSource" && c.contains("clip")) found.emplace(c["clip"], c);
    for (const json& child : object.value("children", json::array())) self(self, child);
  };
  std::vector<fs::path> files{assetFile(assets, "scenes", "LumoraScene")};
  for (const fs::path& folder : {assets / "templates", assets / kGeneratedAssets / "templates"}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  }
  std::sort(files.begin() + 1, files.end());
  for (const fs::path& file : files) {
    json data = json::parse(std::ifstream(file));
    if (data.contains("objects")) {
      for (const json& o : data["objects"]) walk(walk, o);
    } else {
      walk(walk, data);
    }
  }
  return found;
}

// ---- Capturing ----

/// A clip started (or, with `stop`, stopped) `at` seconds into a real-time capture.
struct Cue {
  double at;
  std::string clip;
  bool stop = false;
};

/// Plays `clips` (started together, with their game sources' settings: the music loops) into a
/// fresh capture file and returns the level of each output frame from the start of playback: the
/// larger of the two channels, 0..1. A capture holds `seconds` of output, or with 0 lasts until
/// every clip has ended; a real-time one plays its `cues` at their times as well. `stereo`, when
/// given, gets the same output's samples, left and right interleaved, -1..1.
std::vector<float> capture(const fs::path& assets, const std::map<std::string, json>& sources,
                           const std::vector<std::string>& clips, bool realTime, double seconds = 0,
                           const std::vector<Cue>& cues = {}, std::vector<float>* stereo = nullptr) {
  std::vector<std::string> later;
  for (const Cue& cue : cues)
    if (std::find(later.begin(), later.end(), cue.clip) == later.end() &&
        std::find(clips.begin(), clips.end(), cue.clip) == clips.end())
      later.push_back(cue.clip);
  const fs::path file = fs::temp_directory_path() / ("lumora-mix-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  if (realTime) {
    unsetenv("SDL_DISKAUDIODELAY");
  } else {
    setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  json scene = {
      {"objects", json::array({{{"name", "Mixer"}, {"components", json::array({{{"type", "AudioMixer"}}})}}})}};
  for (const std::string& clip : clips)
    scene["objects"].push_back({{"name", clip}, {"components", {sources.at(clip)}}});
  for (const std::string& clip : later)
    scene["objects"].push_back({{"name", clip}, {"components", {sources.at(clip)}}});
  for (json& o : scene["objects"]) {
    for (json& c : o["components"]) {
      if (c["type"] != "AudioSource") continue;
      c["playOnAwake"] = false;
    }
  }

  BenchWorld g(registerAllComponents, assets);
  g.world.loadSceneNow(*g.loader.sceneFromText(scene.dump(), "mix.json"));
  std::uintmax_t start = 0, wanted = 0;
  {
    SdlAudio audio(assets, std::cerr);
    if (!audio.isOpen() || !audio.hasMusic()) {
      std::cerr << "mix_bench: no disk audio or no soundfont\n";
      std::exit(1);
    }
    auto source = [&](const std::string& clip) -> AudioSource& { return *g.world.find(clip)->get<AudioSource>(); };
    auto frame = [&] {
      g.world.frame(kScriptedFrame);
      audio.sync(g.world);
    };
    // Each effect once, stopped at once: decoded before the capture. Not the music: a synthesizer
    // started again would first give the end of what it was stopped in.
    for (const std::vector<std::string>* list : {&clips, static_cast<const std::vector<std::string>*>(&later)}) {
      for (const std::string& clip : *list) {
        if (clip.ends_with(".mid")) continue;
        source(clip).play();
        frame();
        source(clip).stop();
        frame();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // what the warm-up left in the device drains
    frame();
    start = fs::file_size(file);
    for (const std::string& clip : clips) source(clip).play();
    frame();
    const auto began = std::chrono::steady_clock::now();
    std::size_t nextCue = 0;
    // While the music's soundfont loads, a free-running device writes minutes of silence.
    wanted = start + std::uintmax_t((seconds + (realTime ? 1 : 240)) * kRate) * kFrameBytes;
    for (;;) {
      double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      if (seconds > 0 && fs::file_size(file) >= wanted) break;
      if (realTime) {
        for (; nextCue < cues.size() && elapsed >= cues[nextCue].at; ++nextCue) {
          if (cues[nextCue].stop) {
            source(cues[nextCue].clip).stop();
          } else {
            source(cues[nextCue].clip).play();
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      } else {
        bool any = false;
        for (const std::string& clip : clips) any = any || source(clip).isPlaying();
        if (!any) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      frame();
    }
  }
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(start - start % kFrameBytes));
  std::vector<float> level, both;
  std::int16_t lr[2];
  for (std::uintmax_t at = start; (seconds == 0 || at < wanted) && in.read(reinterpret_cast<char*>(lr), sizeof lr);
       at += kFrameBytes) {
    level.push_back(static_cast<float>(std::max(std::abs(int(lr[0])), std::abs(int(lr[1])))) / 32768.0f);
    if (stereo) both.insert(both.end(), {lr[0] / 32768.0f, lr[1] / 32768.0f});
  }
  fs::remove(file);
  // The device's silence before the first sound is not the clip's, nor a last breath of the warm-up
  // that a restarted synthesizer may still give.
  auto first = std::find_if(level.begin(), level.end(), [](float x) { return x > 0.03f; });  // -30 dBFS
  if (stereo) both.erase(both.begin(), both.begin() + 2 * (first - level.begin()));
  level.erase(level.begin(), first);
  if (seconds > 0 && level.size() > std::size_t(seconds * kRate)) level.resize(std::size_t(seconds * kRate));
  if (stereo) {
    both.resize(2 * level.size());
    *stereo = std::move(both);
  }
  if (!realTime && seconds > 0 && level.size() < std::size_t(seconds * kRate) * 99 / 100)
    std::cerr << "mix_bench: the capture of " << clips.front() << " is short\n";
  return level;
}

// ---- Reading levels ----

double db(double x) { return x > 0 ? 20 * std::log10(x) : -120; }

/// The peak (or RMS) of each window of `seconds`, in dBFS.
std::vector<double> windows(const std::vector<float>& level, bool rms, double seconds = kWindow) {
  const auto size = static_cast<std::size_t>(seconds * kRate);
  std::vector<double> out;
  for (std::size_t at = 0; at + size <= level.size(); at += size) {
    double peak = 0, sum = 0;
    for (std::size_t i = at; i < at + size; ++i) {
      peak = std::max(peak, double(level[i]));
      sum += double(level[i]) * level[i];
    }
    out.push_back(db(rms ? std::sqrt(sum / double(size)) : peak));
  }
  return out;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return -120;
  auto at = v.begin() + std::ptrdiff_t(std::min(v.size() - 1, std::size_t(q * double(v.size()))));
  std::nth_element(v.begin(), at, v.end());
  return *at;
}

double peakOf(const std::vector<float>& level) {
  return level.empty() ? -120 : db(*std::max_element(level.begin(), level.end()));
}

/// How far the quietest second (in steps of a quarter second) lies under the median second, dB.
double quietestSecondUnderMedian(const std::vector<float>& level) {
  const auto second = std::size_t(kRate), step = second / 4;
  std::vector<double> seconds;
  for (std::size_t at = 0; at + second <= level.size(); at += step) {
    double sum = 0;
    for (std::size_t i = at; i < at + second; ++i) sum += double(level[i]) * level[i];
    seconds.push_back(db(std::sqrt(sum / double(second))));
  }
  if (seconds.empty()) return 0;
  return percentile(seconds, 0.5) - *std::min_element(seconds.begin(), seconds.end());
}

double rmsBetween(const std::vector<float>& level, double from, double to) {
  auto a = std::min(level.size(), std::size_t(from * kRate)), b = std::min(level.size(), std::size_t(to * kRate));
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += double(level[i]) * level[i];
  return b > a ? db(std::sqrt(sum / double(b - a))) : -120;
}

// ---- Loudness as broadcast measures it (ITU-R BS.1770-4) ----

/// A biquad filter, direct form I.
struct Biquad {
  double b0, b1, b2, a1, a2;  // normalised by a0
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double step(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

/// The two stages of the K-weighting at the capture's rate: a high shelf of about +4 dB over
/// 1.7 kHz (the head), then a high pass at 38 Hz.
std::array<Biquad, 2> kWeighting() {
  const double pi = std::numbers::pi;
  double w = 2 * pi * 1681.974450955533 / kRate, A = std::pow(10, 3.999843853973347 / 40);
  double alpha = std::sin(w) / (2 * 0.7071752369554196), c = std::cos(w), r = 2 * std::sqrt(A) * alpha;
  double a0 = (A + 1) - (A - 1) * c + r;
  Biquad shelf{A * ((A + 1) + (A - 1) * c + r) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
               A * ((A + 1) + (A - 1) * c - r) / a0, 2 * ((A - 1) - (A + 1) * c) / a0,
               ((A + 1) - (A - 1) * c - r) / a0};
  w = 2 * pi * 38.13547087602444 / kRate, alpha = std::sin(w) / (2 * 0.5003270373238773), c = std::cos(w);
  a0 = 1 + alpha;
  Biquad highPass{(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
  return {shelf, highPass};
}

/// Integrated loudness in LUFS of interleaved stereo: K-weighted mean squares over 400 ms blocks
/// every 100 ms, gated at -70 LUFS and then at 10 LU under the mean of the blocks left.
double integratedLufs(const std::vector<float>& stereo) {
  const std::size_t frames = stereo.size() / 2, block = kRate * 4 / 10, hop = kRate / 10;
  std::vector<double> squares(frames);  // the sum over both channels of each frame's weighted square
  for (int ch = 0; ch < 2; ++ch) {
    auto k = kWeighting();
    for (std::size_t i = 0; i < frames; ++i) {
      double y = k[1].step(k[0].step(stereo[2 * i + ch]));
      squares[i] += y * y;
    }
  }
  std::vector<double> blocks;
  for (std::size_t at = 0; at + block <= frames; at += hop) {
    double sum = 0;
    for (std::size_t i = at; i < at + block; ++i) sum += squares[i];
    blocks.push_back(sum / double(block));
  }
  auto loudness = [](double z) { return z > 0 ? -0.691 + 10 * std::log10(z) : -120.0; };
  auto gatedMean = [&](double gate) {
    double sum = 0;
    int n = 0;
    for (double z : blocks)
      if (loudness(z) > gate) sum += z, ++n;
    return n ? sum / n : 0.0;
  };
  return loudness(gatedMean(loudness(gatedMean(-70)) - 10));
}

/// The true peak in dBTP: the highest of the samples and of four times as many between them, as a
/// windowed-sinc interpolator puts them.
double truePeakDb(const std::vector<float>& stereo) {
  constexpr int kFactor = 4, kTaps = 12;  // taps each side of a point
  std::array<std::array<double, 2 * kTaps>, kFactor> phase{};
  for (int p = 0; p < kFactor; ++p) {
    for (int t = -kTaps + 1; t <= kTaps; ++t) {
      double x = t - double(p) / kFactor, v = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (kTaps + 1));
      phase[p][t + kTaps - 1] = v * window;
    }
  }
  const std::ptrdiff_t frames = std::ptrdiff_t(stereo.size() / 2);
  double peak = 0;
  for (int ch = 0; ch < 2; ++ch) {
    for (std::ptrdiff_t i = 0; i < frames; ++i) {
      for (int p = 0; p < kFactor; ++p) {
        double sum = 0;
        for (int t = -kTaps + 1; t <= kTaps; ++t) {
          std::ptrdiff_t j = i + t;
          if (j >= 0 && j < frames) sum += phase[p][t + kTaps - 1] * stereo[2 * j + ch];
        }
        peak = std::max(peak, std::abs(sum));
      }
    }
  }
  return db(peak);
}

/// A typical minute of play, as the game's own sources make it: the menu with a few clicks, a
/// run of the race music with pickups every few seconds and a crash, the menu again.
std::vector<Cue> typicalSession() {
  std::vector<Cue> cues{
      {1.0, "click.wav"}, {1.8, "click.wav"}, {3.0, "start.wav"}, {3.0, "menu.mid", true}, {3.0, "game.mid"}};
  const char* pickups[] = {"smash.wav", "pickup.wav", "nearmiss.wav"};
  for (int i = 0; i < 9; ++i) cues.push_back({6.0 + 4.0 * i, pickups[i % 3]});
  cues.insert(cues.end(), {{42.0, "explosion.wav"},
                           {43.0, "game.mid", true},
                           {43.0, "menu.mid"},
                           {46.0, "click.wav"},
                           {47.0, "click.wav"},
                           {48.0, "start.wav"}});
  return cues;
}

int run(const fs::path& assets) {
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);  // the disk driver's notices
  const auto sources = gameSources(assets);
  const std::vector<std::string> musics{"menu.mid", "game.mid", "alternative.mid"};
  const std::vector<std::string> effects{"explosion.wav", "smash.wav", "pickup.wav",  "nearmiss.wav",
                                         "click.wav",     "start.wav", "backfire.wav"};
  constexpr double kMusicSeconds = 150;  // the longest loop and then some, as the game loops it
  std::map<std::string, double> loud;
  std::printf("%-16s %8s %10s %16s\n", "music", "peak", "loud", "quietest second");
  for (const std::string& m : musics) {
    std::vector<float> level = capture(assets, sources, {m}, false, kMusicSeconds);
    loud[m] = percentile(windows(level, true), 0.95);
    std::printf("%-16s %8.1f %10.1f %10.1f dB under the median\n", m.c_str(), peakOf(level), loud[m],
                quietestSecondUnderMedian(level));
  }
  std::printf("\n%-16s %8s %8s %10s %10s %10s\n", "effect", "peak", "loudest", "over menu", "over game", "over alt.");
  for (const std::string& e : effects) {
    std::vector<float> level = capture(assets, sources, {e}, false);
    double loudest = percentile(windows(level, true), 1.0);
    std::printf("%-16s %8.1f %8.1f %10.1f %10.1f %10.1f\n", e.c_str(), peakOf(level), loudest,
                loudest - loud["menu.mid"], loudest - loud["game.mid"], loudest - loud["alternative.mid"]);
  }
  // The worst moment: a crash on a smash on a present, over the race music.
  constexpr double kCrashAt = 2.0;
  std::vector<float> pile = capture(assets, sources, {"game.mid"}, true, 4.0,
                                    {{kCrashAt, "explosion.wav"}, {kCrashAt, "smash.wav"}, {kCrashAt, "pickup.wav"}});
  int clipped = int(std::count_if(pile.begin(), pile.end(), [](float x) { return x >= 32767.0f / 32768; }));
  std::printf(
      "\npile-up: highest sample %.1f dBFS, %d at full scale; race music %.1f dB RMS over 0.4 s before the crash, "
      "%.1f dB 1.62 to 1.82 s after it\n",
      peakOf(pile), clipped, rmsBetween(pile, kCrashAt - 0.4, kCrashAt),
      rmsBetween(pile, kCrashAt + 1.62, kCrashAt + 1.82));

  // A typical session at full volume, in real time, measured as loudness is for broadcast.
  std::vector<float> session;
  capture(assets, sources, {"menu.mid"}, true, 50.0, typicalSession(), &session);
  std::printf("\ntypical session (50 s): %.1f LUFS integrated, true peak %.1f dBTP\n", integratedLufs(session),
              truePeakDb(session));
  return 0;
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  std::filesystem::path assets = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc) {
      assets = argv[++i];
    } else {
      std::cerr << "usage: mix_bench [--assets DIR]\n";
      return 2;
    }
  }
  return lumora::run(assets);
}
