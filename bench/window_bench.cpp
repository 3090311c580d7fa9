// The windowed game against an empty window on the same renderer and driver, whole processes:
// the time each frame takes, the time from process start to the first presented frame and the
// peak resident memory, for both tracks at both graphics levels and at more than one size.
//
//   window_bench [--runs N] [--seconds S] [--sizes WxH,...] [--cores N] [--assets DIR] [--keep]
//
// Each round, at each size (default 1280x720, 1920x1080 and 854x480) on every core the bench may
// use, and at the first size on the first N of them (default 2; 0 leaves this out), runs the empty window
// (bench/empty_window.cpp) and `lumora` on the Countryside and the City at low graphics (Display
// quality 0) and high (quality 3), in an order that turns from round to round. The game plays an
// autopilot run as a screenshot run (fixed 1/60 s steps, no sleeping between frames, Space at
// 1.5 s, once the car has come to the start) with --frame-times and --window, from a fresh save
// whose graphics level is set through `lumora store set` first, as the settings screen saves it;
// the empty window presents as many frames. A run's start is read on CLOCK_MONOTONIC just before
// the program is spawned, its peak RSS from wait4. Printed, as Markdown tables: the median, p99
// and slowest of the frames after the first of each kind, pooled over the runs, the median first
// frame and peak RSS, each with its ratio to the empty window's in the same set of runs, and then
// the goals.
//
// SDL_VIDEODRIVER defaults to offscreen and SDL_AUDIODRIVER to dummy; LP_NUM_THREADS (llvmpipe's
// rendering threads) is passed on as it stands. The fewer cores are the bench's own CPU affinity,
// which its programs inherit, as `taskset -c 0,1` gives them. The work folder (saves, frame files,
// each run's output) is removed at the end unless --keep is given. --assets is handed to the game.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/ScriptedFrames.h"
#include "program/Windowed.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lumora::FrameTimes;
using lumora::kScriptedFrame;

struct Failure {
  std::string message;
};

// The settings screen's saved graphics level (src/settings/SettingsMenu.cpp): 0 is high
// graphics (quality 3), 1 is low (quality 0).
constexpr const char* kGraphicsKey = "isHighSave";

struct Kind {
  std::string name;
  std::string scene;     // empty for the empty window
  std::string graphics;  // the saved graphics level
  std::string tag;       // in the work folder's file names
};

const std::vector<Kind> kKinds{{"empty", "", "", "empty"},
                               {"Countryside low", "LumoraScene", "1", "country-low"},
                               {"Countryside high", "LumoraScene", "0", "country-high"},
                               {"City low", "LumoraScene2", "1", "city-low"},
                               {"City high", "LumoraScene2", "0", "city-high"}};

/// Where a set of runs is made: a window size and the cores the programs may run on.
struct Setup {
  std::string size;  // WxH
  int cores = 0;     // 0: every core the bench may use
};

struct Run {
  double firstFrame = 0;  // seconds from spawning the process to its first presented frame
  std::vector<double> frames;
  long peakKb = 0;  // the process's peak resident memory, KiB
};

struct Settings {
  int runs = 3;
  double seconds = 6;
  std::vector<std::string> sizes{"1280x720", "1920x1080", "854x480"};
  int cores = 2;  // the first size once more on this many cores; 0: not
  bool keep = false;
  std::string assets;  // --assets for the game; empty: the game finds its own
};

// ---- Running programs -----------------------------------------------------------------------

struct Ended {
  int status = 0;   // the exit status (128 + signal if killed)
  long peakKb = 0;  // peak resident memory, KiB
};

/// Runs a program to its end with its output in `log` (stdout) and `log`.err (stderr). Sets
/// `started` to the clock just before the spawn.
Ended runProgram(const std::vector<std::string>& args, const fs::path& log, double& started) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = log.string(), err = log.string() + ".err";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  started = FrameTimes::now();
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw Failure{"cannot start " + args[0] + ": " + std::strerror(rc)};
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw Failure{std::string("wait4: ") + std::strerror(errno)};
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

long runOrFail(const std::vector<std::string>& args, const fs::path& log, double& started) {
  Ended e = runProgram(args, log, started);
  if (e.status != 0) {
    std::string command;
    for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
    throw Failure{command + " ended with status " + std::to_string(e.status) + ":\n" + readAll(log.string() + ".err")};
  }
  return e.peakKb;
}

/// A --frame-times file: the first presented frame's clock, then one frame's seconds per line.
/// The first frame is counted apart, as the first frame; the rest are the run's frames.
Run readFrameTimes(const fs::path& file, double started) {
  std::ifstream in(file);
  double first = 0;
  if (!(in >> first)) throw Failure{file.string() + ": no frame was presented"};
  Run run{first - started, {}};
  for (double s = 0; in >> s;) run.frames.push_back(s);
  if (!in.eof()) throw Failure{file.string() + ": not a frame-times file"};
  if (run.frames.size() < 2) throw Failure{file.string() + ": fewer than two frame times"};
  run.frames.erase(run.frames.begin());
  return run;
}

/// Runs the programs of this process on the first `count` of `cores` (0: all of them).
void useCores(const cpu_set_t& cores, int count) {
  cpu_set_t set = cores;
  if (count > 0) {
    CPU_ZERO(&set);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &cores)) CPU_SET(cpu, &set), ++taken;
    }
  }
  if (sched_setaffinity(0, sizeof set, &set) != 0) throw Failure{std::string("sched_setaffinity: ") + strerror(errno)};
}

// ---- Figures --------------------------------------------------------------------------------

/// The p-quantile (0..1) of `v`, interpolated between the two nearest ranks.
double quantile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  double pos = p * static_cast<double>(v.size() - 1);
  auto lo = static_cast<std::size_t>(pos);
  std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

std::string ms(double seconds) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(seconds < 0.01 ? 2 : seconds < 0.1 ? 1 : 0) << seconds * 1000 << " ms";
  return s.str();
}

std::string ratio(double r) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(r < 10 ? 1 : 0) << r << "×";
  return s.str();
}

struct Summary {
  double median = 0, p99 = 0, slowest = 0, firstFrame = 0, peakMb = 0;
};

Summary summarise(const std::vector<Run>& runs) {
  Summary s;
  std::vector<double> all, firstFrames, peaks;
  for (const Run& r : runs) {
    all.insert(all.end(), r.frames.begin(), r.frames.end());
    firstFrames.push_back(r.firstFrame);
    peaks.push_back(static_cast<double>(r.peakKb) * 1024 / 1e6);
  }
  s.median = quantile(all, 0.5);
  s.p99 = quantile(all, 0.99);
  s.slowest = *std::max_element(all.begin(), all.end());
  s.firstFrame = quantile(firstFrames, 0.5);
  s.peakMb = quantile(peaks, 0.5);
  return s;
}

// ---- The benchmark --------------------------------------------------------------------------

/// "1280x720,1920x1080": each size WxH, as the game's --window takes it (it checks the numbers).
std::vector<std::string> parseSizes(const std::string& v) {
  std::vector<std::string> sizes;
  std::istringstream in(v);
  for (std::string size; std::getline(in, size, ',');) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 1 || h < 1) {
      throw Failure{"--sizes expects WxH,WxH..., got '" + v + "'"};
    }
    sizes.push_back(size);
  }
  if (sizes.empty()) throw Failure{"--sizes expects WxH,WxH..., got '" + v + "'"};
  return sizes;
}

Settings parseArgs(int argc, char** argv) {
  Settings s;
  auto number = [&](int& i, auto& into, bool zeroAllowed) {
    if (i + 1 >= argc) throw Failure{std::string(argv[i]) + " expects a value"};
    std::string v = argv[++i];
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), into);
    if (ec != std::errc() || end != v.data() + v.size() || !(into > 0 || (zeroAllowed && into == 0))) {
      throw Failure{std::string(argv[i - 1]) + " expects a number " + (zeroAllowed ? ">= 0" : "> 0") + ", got '" + v +
                    "'"};
    }
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs") {
      number(i, s.runs, false);
    } else if (a == "--seconds") {
      number(i, s.seconds, false);
    } else if (a == "--cores") {
      number(i, s.cores, true);
    } else if (a == "--sizes" && i + 1 < argc) {
      s.sizes = parseSizes(argv[++i]);
    } else if (a == "--assets" && i + 1 < argc) {
      s.assets = argv[++i];
    } else if (a == "--keep") {
      s.keep = true;
    } else {
      throw Failure{
          "usage: window_bench [--runs N] [--seconds S] [--sizes WxH,...] [--cores N] [--assets DIR] [--keep]"};
    }
  }
  return s;
}

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

/// The system's load averages over 1, 5 and 15 minutes: how shared the machine was.
std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string setupName(const Setup& s, int allCores) {
  return s.size + ", " + std::to_string(s.cores ? s.cores : allCores) + " cores";
}

/// One run of `kind` in `setup`, its files in `work` named by `tag`.
Run runOnce(const Settings& settings, const Kind& kind, const Setup& setup, const fs::path& work,
            const std::string& tag, std::string& renderer) {
  const long frames = std::lround(settings.seconds / kScriptedFrame);
  fs::path timesFile = work / ("frames-" + tag + ".txt"), log = work / ("out-" + tag + ".txt");
  double started = 0;
  long peakKb = 0;
  if (kind.scene.empty()) {
    peakKb = runOrFail({EMPTY_WINDOW_BINARY, timesFile.string(), std::to_string(frames), setup.size}, log, started);
    std::ifstream out(log);
    if (renderer.empty()) std::getline(out, renderer);
  } else {
    fs::path data = work / ("data-" + tag);
    runOrFail({LUMORA_BINARY, "store", "set", kGraphicsKey, kind.graphics, "--data-dir", data.string()}, log, started);
    std::vector<std::string> game{LUMORA_BINARY,
                                  "--screenshot",
                                  (work / ("shot-" + kind.tag + ".png")).string(),
                                  "--seconds",
                                  (std::ostringstream() << settings.seconds).str(),
                                  "--seed",
                                  "1",
                                  "--scene",
                                  kind.scene,
                                  "--window",
                                  setup.size,
                                  "--autopilot",
                                  "--input",
                                  (work / "start.txt").string(),
                                  "--data-dir",
                                  data.string(),
                                  "--frame-times",
                                  timesFile.string()};
    if (!settings.assets.empty()) game.insert(game.end(), {"--assets", settings.assets});
    peakKb = runOrFail(game, log, started);
  }
  Run run = readFrameTimes(timesFile, started);
  run.peakKb = peakKb;
  return run;
}

void printTables(const std::vector<Setup>& setups, const std::vector<std::vector<Summary>>& results, int allCores) {
  for (std::size_t s = 0; s < setups.size(); ++s) {
    const std::vector<Summary>& r = results[s];
    const Summary& empty = r[0];
    std::cout << "\n" << setupName(setups[s], allCores) << "\n\n| |";
    for (const Kind& k : kKinds) std::cout << " " << k.name << " |";
    std::cout << "\n|---|";
    for (std::size_t k = 0; k < kKinds.size(); ++k) std::cout << "---|";
    auto row = [&](const char* what, auto value, auto shown) {
      std::cout << "\n| " << what << " |";
      for (std::size_t k = 0; k < kKinds.size(); ++k) {
        std::cout << " " << shown(value(r[k]));
        if (k > 0) std::cout << " (" << ratio(value(r[k]) / value(empty)) << ")";
        std::cout << " |";
      }
    };
    row(
        "median frame", [](const Summary& x) { return x.median; }, ms);
    row(
        "p99 frame", [](const Summary& x) { return x.p99; }, ms);
    row(
        "slowest frame", [](const Summary& x) { return x.slowest; }, ms);
    row(
        "first frame", [](const Summary& x) { return x.firstFrame; }, ms);
    row(
        "peak RSS", [](const Summary& x) { return x.peakMb; },
        [](double mb) { return (std::ostringstream() << std::fixed << std::setprecision(0) << mb << " MB").str(); });
    std::cout << "\n";
  }
}

/// The goals of the renderer's rework, each met or missed.
void printGoals(const std::vector<Setup>& setups, const std::vector<std::vector<Summary>>& results, int allCores) {
  std::cout << "\ngoals\n";
  auto goal = [](const std::string& what, double value, double limit, const std::string& shown) {
    std::cout << "  " << what << ": " << shown << (value <= limit ? "  met" : "  missed") << "\n";
  };
  for (std::size_t s = 0; s < setups.size(); ++s) {
    const Setup& setup = setups[s];
    const std::string where = setupName(setup, allCores);
    const bool fewCores = setup.cores != 0, large = setup.size == "1920x1080", usual = setup.size == "1280x720";
    const Summary& empty = results[s][0];
    for (std::size_t k = 1; k < kKinds.size(); ++k) {
      const Summary& x = results[s][k];
      const bool high = kKinds[k].graphics == "0";
      const std::string name = where + ", " + kKinds[k].name;
      if (fewCores) {
        double limit = high ? 0.050 : 0.033;
        goal(name + ": p99 <= " + ms(limit), x.p99, limit, ms(x.p99));
        continue;
      }
      // The frame times' goals speak of two sizes; the start-up's and the memory's of every size.
      if (large || usual) {
        double medianLimit = large ? (high ? 0.014 : 0.008) : (high ? 0.008 : 0.004);
        goal(name + ": median <= " + ms(medianLimit), x.median, medianLimit, ms(x.median));
      }
      if (usual) goal(name + ": p99 <= 16.7 ms", x.p99, 0.0167, ms(x.p99));
      goal(name + ": no frame over 16.7 ms", x.slowest, 0.0167, ms(x.slowest));
      goal(name + ": first frame <= 2× the empty window's", x.firstFrame / empty.firstFrame, 2,
           ratio(x.firstFrame / empty.firstFrame));
      goal(name + ": peak RSS <= 2× the empty window's", x.peakMb / empty.peakMb, 2, ratio(x.peakMb / empty.peakMb));
    }
  }
}

int availableCores(const cpu_set_t& set) { return CPU_COUNT(&set); }

void benchmark(const Settings& settings) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0)
    throw Failure{"sched_getaffinity: " + std::string(strerror(errno))};
  const int allCores = availableCores(cores);
  std::vector<Setup> setups;
  for (const std::string& size : settings.sizes) setups.push_back({size, 0});
  if (settings.cores > 0 && settings.cores < allCores) setups.push_back({settings.sizes.front(), settings.cores});

  std::string workTemplate = (fs::temp_directory_path() / "window_bench.XXXXXX").string();
  if (!mkdtemp(workTemplate.data()))
    throw Failure{"cannot make a work folder in " + fs::temp_directory_path().string()};
  const fs::path work = workTemplate;
  // The autopilot drives; the run is started for it once the car stands at the start (it comes
  // about a second after the track shows: a press before that starts nothing).
  std::ofstream(work / "start.txt") << "1.5 key Space\n";

  // runs[setup][kind]
  std::vector<std::vector<std::vector<Run>>> runs(setups.size(), std::vector<std::vector<Run>>(kKinds.size()));
  std::string renderer;
  const std::string loadBefore = loadAverage();
  try {
    for (int round = 0; round < settings.runs; ++round) {
      for (std::size_t s = 0; s < setups.size(); ++s) {
        useCores(cores, setups[s].cores);
        for (std::size_t k = 0; k < kKinds.size(); ++k) {
          const std::size_t which = (k + static_cast<std::size_t>(round)) % kKinds.size();
          std::string tag = std::to_string(round) + "-" + std::to_string(s) + "-" + kKinds[which].tag;
          runs[s][which].push_back(runOnce(settings, kKinds[which], setups[s], work, tag, renderer));
          std::cerr << "." << std::flush;
        }
      }
      useCores(cores, 0);
    }
  } catch (Failure& f) {
    f.message += "\n(the runs' files are kept in " + work.string() + ")";
    throw;
  }
  std::cerr << "\n";

  std::string threads = environment("LP_NUM_THREADS");
  std::cout << "window_bench: " << settings.runs << " runs of each, " << std::lround(settings.seconds / kScriptedFrame)
            << " frames a run (" << settings.seconds << " s of game time, an autopilot run), in turns\n"
            << "driver: SDL_VIDEODRIVER=" << environment("SDL_VIDEODRIVER") << "; " << renderer << "\n"
            << "llvmpipe threads: " << (threads.empty() ? "LP_NUM_THREADS unset" : "LP_NUM_THREADS=" + threads) << "; "
            << allCores << " cores\nload average (1, 5, 15 min) before: " << loadBefore << ", after: " << loadAverage()
            << "\n"
            << "frames after the first, pooled over the runs; first frame and peak RSS the median run; "
               "(×) against the empty window in the same setting\n";

  std::vector<std::vector<Summary>> results(setups.size());
  for (std::size_t s = 0; s < setups.size(); ++s) {
    for (const std::vector<Run>& r : runs[s]) results[s].push_back(summarise(r));
  }
  printTables(setups, results, allCores);
  printGoals(setups, results, allCores);

  if (settings.keep) {
    std::cout << "\nkept: " << work.string() << "\n";
  } else {
    fs::remove_all(work);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    benchmark(parseArgs(argc, argv));
  } catch (const Failure& f) {
    std::cerr << "window_bench: " << f.message << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "window_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
