// The windowed game against an empty window on the same renderer and driver, whole processes:
// the time each frame takes and the time from process start to the first presented frame.
//
//   window_bench [--runs N] [--seconds S] [--assets DIR] [--keep]
//
// Each round runs `lumora` on the first track at high graphics (Display quality 3), at low
// graphics (quality 0) and the empty window (bench/empty_window.cpp) for as many frames, in an
// order that turns from round to round. The game plays a screenshot run (fixed 1/60 s steps, no
// sleeping between frames) with --frame-times, from a fresh save whose graphics level is set
// through `lumora store set` first, as the settings screen saves it. A run's start is read on
// CLOCK_MONOTONIC just before the program is spawned. Printed: median and p99 of all the frames
// of each kind, their ratios to the empty window's, and the median time to the first frame.
//
// SDL_VIDEODRIVER defaults to offscreen and SDL_AUDIODRIVER to dummy; LP_NUM_THREADS (llvmpipe's
// rendering threads) is passed on as it stands. The work folder (saves, frame files, each run's
// output) is removed at the end unless --keep is given. --assets is handed to the game.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Windowed.h"
#include "platform/scene/ScriptedFrames.h"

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
  std::string graphics;   // the saved graphics level; empty for the empty window
  double medianGoal = 0;  // the goal for the median frame, in empty-window medians
};

constexpr double kP99Goal = 0.0167;      // seconds: the goal for the p99 frame, 60 frames a second
constexpr double kFirstFrameGoal = 1.5;  // the goal for the first frame, in empty-window first frames

struct Run {
  double firstFrame = 0;  // seconds from spawning the process to its first presented frame
  std::vector<double> frames;
};

struct Settings {
  int runs = 5;
  double seconds = 10;
  bool keep = false;
  std::string assets;  // --assets for the game; empty: the game finds its own
};

// ---- Running programs -----------------------------------------------------------------------

/// Runs a program to its end with its output in `log` (stdout) and `log`.err (stderr). Sets
/// `started` to the clock just before the spawn. Returns the exit status (128 + signal if killed).
int runProgram(const std::vector<std::string>& args, const fs::path& log, double& started) {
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
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw Failure{std::string("waitpid: ") + std::strerror(errno)};
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void runOrFail(const std::vector<std::string>& args, const fs::path& log, double& started) {
  int status = runProgram(args, log, started);
  if (status != 0) {
    std::string command;
    for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
    throw Failure{command + " ended with status " + std::to_string(status) + ":\n" + readAll(log.string() + ".err")};
  }
}

/// A --frame-times file: the first presented frame's clock, then one frame's seconds per line.
Run readFrameTimes(const fs::path& file, double started) {
  std::ifstream in(file);
  double first = 0;
  if (!(in >> first)) throw Failure{file.string() + ": no frame was presented"};
  Run run{first - started, {}};
  for (double s = 0; in >> s;) run.frames.push_back(s);
  if (!in.eof()) throw Failure{file.string() + ": not a frame-times file"};
  if (run.frames.empty()) throw Failure{file.string() + ": no frame times"};
  return run;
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
  s << std::fixed << std::setprecision(seconds < 0.1 ? 2 : 0) << seconds * 1000 << " ms";
  return s.str();
}

std::string ratio(double r) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << r << "×";
  return s.str();
}

struct Summary {
  double median = 0, p99 = 0, firstFrame = 0;
  std::vector<double> runMedians, firstFrames;
};

Summary summarise(const std::vector<Run>& runs) {
  Summary s;
  std::vector<double> all;
  for (const Run& r : runs) {
    all.insert(all.end(), r.frames.begin(), r.frames.end());
    s.runMedians.push_back(quantile(r.frames, 0.5));
    s.firstFrames.push_back(r.firstFrame);
  }
  s.median = quantile(all, 0.5);
  s.p99 = quantile(all, 0.99);
  s.firstFrame = quantile(s.firstFrames, 0.5);
  return s;
}

std::string list(const std::vector<double>& values) {
  std::string s;
  for (double v : values) s += (s.empty() ? "" : ", ") + ms(v);
  return s;
}

// ---- The benchmark --------------------------------------------------------------------------

Settings parseArgs(int argc, char** argv) {
  Settings s;
  auto number = [&](int& i, auto& into) {
    if (i + 1 >= argc) throw Failure{std::string(argv[i]) + " expects a value"};
    std::string v = argv[++i];
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), into);
    if (ec != std::errc() || end != v.data() + v.size() || !(into > 0)) {
      throw Failure{std::string(argv[i - 1]) + " expects a number > 0, got '" + v + "'"};
    }
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs") {
      number(i, s.runs);
    } else if (a == "--seconds") {
      number(i, s.seconds);
    } else if (a == "--assets" && i + 1 < argc) {
      s.assets = argv[++i];
    } else if (a == "--keep") {
      s.keep = true;
    } else {
      throw Failure{"usage: window_bench [--runs N] [--seconds S] [--assets DIR] [--keep]"};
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

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                     : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

void benchmark(const Settings& settings) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string workTemplate = (fs::temp_directory_path() / "window_bench.XXXXXX").string();
  if (!mkdtemp(workTemplate.data()))
    throw Failure{"cannot make a work folder in " + fs::temp_directory_path().string()};
  const fs::path work = workTemplate;
  const long frames = std::lround(settings.seconds / kScriptedFrame);
  const std::string seconds = (std::ostringstream() << settings.seconds).str();

  const std::vector<Kind> kinds{
      {"empty window", "", 0}, {"low graphics (quality 0)", "1", 2}, {"high graphics (quality 3)", "0", 4}};
  std::vector<std::vector<Run>> runs(kinds.size());  // by kind
  std::string renderer;
  const std::string loadBefore = loadAverage();
  try {
    for (int round = 0; round < settings.runs; ++round) {
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        const std::size_t which = (k + static_cast<std::size_t>(round)) % kinds.size();
        const Kind& kind = kinds[which];
        std::string tag = std::to_string(round) + "-" + (kind.graphics.empty() ? "empty" : kind.graphics);
        fs::path timesFile = work / ("frames-" + tag + ".txt"), log = work / ("out-" + tag + ".txt");
        double started = 0;
        if (kind.graphics.empty()) {
          runOrFail({EMPTY_WINDOW_BINARY, timesFile.string(), std::to_string(frames)}, log, started);
          std::ifstream out(log);
          if (renderer.empty()) std::getline(out, renderer);
        } else {
          fs::path data = work / ("data-" + tag);
          runOrFail({LUMORA_BINARY, "store", "set", kGraphicsKey, kind.graphics, "--data-dir", data.string()}, log,
                    started);
          std::vector<std::string> game{LUMORA_BINARY,
                                        "--screenshot",
                                        (work / ("shot-" + kind.graphics + ".png")).string(),
                                        "--seconds",
                                        seconds,
                                        "--seed",
                                        "1",
                                        "--data-dir",
                                        data.string(),
                                        "--frame-times",
                                        timesFile.string()};
          if (!settings.assets.empty()) game.insert(game.end(), {"--assets", settings.assets});
          runOrFail(game, log, started);
        }
        runs[which].push_back(readFrameTimes(timesFile, started));
        std::cerr << "." << std::flush;
      }
    }
  } catch (Failure& f) {
    f.message += "\n(the runs' files are kept in " + work.string() + ")";
    throw;
  }
  std::cerr << "\n";

  std::string threads = environment("LP_NUM_THREADS");
  std::cout << "window_bench: " << settings.runs << " runs of each, " << frames << " frames a run (" << seconds
            << " s of game time), in turns\n"
            << "driver: SDL_VIDEODRIVER=" << environment("SDL_VIDEODRIVER") << "; " << renderer << "\n"
            << "llvmpipe threads: "
            << (threads.empty() ? "LP_NUM_THREADS unset, one per core: " + std::to_string(availableCores()) + " cores"
                                : "LP_NUM_THREADS=" + threads)
            << "\nload average (1, 5, 15 min) before: " << loadBefore << ", after: " << loadAverage() << "\n";

  std::vector<Summary> summaries;
  for (const std::vector<Run>& r : runs) summaries.push_back(summarise(r));
  const Summary& empty = summaries[0];
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const Summary& s = summaries[k];
    std::cout << "\n" << kinds[k].name << ": median " << ms(s.median) << ", p99 " << ms(s.p99);
    if (k > 0) std::cout << "; " << ratio(s.median / empty.median) << " the empty window's median";
    std::cout << "\n  first frame: median " << ms(s.firstFrame);
    if (k > 0) std::cout << ", " << ratio(s.firstFrame / empty.firstFrame) << " the empty window's";
    std::cout << "\n  each run: median " << list(s.runMedians) << "\n  each run: first frame " << list(s.firstFrames)
              << "\n";
  }

  auto goal = [](const std::string& what, double value, double limit, const std::string& shown) {
    std::cout << "  " << what << ": " << shown << (value <= limit ? "  met" : "  missed") << "\n";
  };
  std::cout << "\ngoals\n";
  for (std::size_t k = 1; k < kinds.size(); ++k) {
    const Summary& s = summaries[k];
    const std::string& name = kinds[k].name;
    double medianRatio = s.median / empty.median, firstRatio = s.firstFrame / empty.firstFrame;
    goal(name + ": median <= " + ratio(kinds[k].medianGoal) + " the empty window's", medianRatio, kinds[k].medianGoal,
         ratio(medianRatio));
    goal(name + ": p99 <= 16.7 ms", s.p99, kP99Goal, ms(s.p99));
    goal(name + ": first frame <= " + ratio(kFirstFrameGoal) + " the empty window's", firstRatio, kFirstFrameGoal,
         ratio(firstRatio));
  }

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
