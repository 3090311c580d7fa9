// What a kept run weighs and what verifying it costs (docs/replays.md). Each benchmark plays a
// headless game first, through the command line, with the game's own assets: the autopilot
// drives runs started every 2 s, on the City, after the game has waited in the menu for as long
// as the benchmark's argument says; the best run is kept.
//   BM_RunFile/WAIT   run_kb, run_s, kb_per_minute: the kept file, the run it holds, and the
//                     file's bytes per 60 s of the run, whatever the game did before it
//   BM_Verify         game_s_per_wall_s: the run played again by verifyRun, start included
//   BM_VerifyStartOnly  the start alone: its scene loaded, the car spawned, the start put back
//   BM_ByteEdits      edits, refused, played_otherwise, played_the_same: every byte of a kept
//                     proving-ground run changed, each of three ways, and verified again
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program/Cli.h"
#include "replay/RunFile.h"
#include "replay/Verify.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

struct Kept {
  std::string bytes;
  RunEnd end;
};

// A game on `scene` that waits `wait` seconds in the menu, then starts a run every 2 s for
// `seconds` more; the best run it keeps.
Kept play(const std::string& scene, int wait, int seconds, bool autopilot) {
  fs::path dir = fs::temp_directory_path() / ("lumora-run-file-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream script(dir / "in.txt");
    for (int t = wait + 2; t < wait + seconds; t += 2) script << t << " key Space\n";
  }
  std::vector<std::string> args{"--headless",
                                "--scene",
                                scene,
                                "--seed",
                                "3",
                                "--seconds",
                                std::to_string(wait + seconds),
                                "--input",
                                (dir / "in.txt").string(),
                                "--data-dir",
                                (dir / "data").string()};
  if (autopilot) args.insert(args.end(), {"--autopilot", "--reaction", "0.3"});
  std::ostringstream out, err;
  runCommandLine(args, out, err);
  Kept k;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "data" / "runs")) {
    std::ifstream in(e.path(), std::ios::binary);
    k.bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::istringstream in(k.bytes);
  k.end = readRunEnd(in);
  fs::remove_all(dir);
  return k;
}

double runSeconds(const Kept& k) { return (k.end.frames - k.end.firstFrame) / 60.0; }

void BM_RunFile(benchmark::State& state) {
  Kept k;
  for (auto _ : state) k = play("LumoraScene2", static_cast<int>(state.range(0)), 150, true);
  state.counters["run_kb"] = static_cast<double>(k.bytes.size()) / 1000;
  state.counters["run_s"] = runSeconds(k);
  state.counters["kb_per_minute"] = static_cast<double>(k.bytes.size()) / 1000 / runSeconds(k) * 60;
}
BENCHMARK(BM_RunFile)->Arg(0)->Arg(600)->Arg(1800)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Verify(benchmark::State& state) {
  static const Kept k = play("LumoraScene2", 0, 150, true);
  std::ostringstream log;
  for (auto _ : state) {
    std::istringstream in(k.bytes);
    Verified v = verifyRun(in, "bench.run", LUMORA_REAL_ASSETS, log);
    benchmark::DoNotOptimize(v.score);
  }
  state.counters["run_s"] = runSeconds(k);
  state.counters["game_s_per_wall_s"] =
      benchmark::Counter(runSeconds(k) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

// The part of BM_Verify before the run's first frame: the scene loaded, the car spawned, the
// start put back.
void BM_VerifyStartOnly(benchmark::State& state) {
  static const Kept k = play("LumoraScene2", 0, 150, true);
  std::ostringstream log;
  for (auto _ : state) {
    std::istringstream in(k.bytes);
    try {
      verifyRun(in, "bench.run", LUMORA_REAL_ASSETS, log, {}, [](std::uint32_t) { return false; });
    } catch (const VerifyStopped&) {
    }
  }
}
BENCHMARK(BM_VerifyStartOnly)->Unit(benchmark::kMillisecond);

void BM_ByteEdits(benchmark::State& state) {
  static const Kept k = play("ProvingGround", 0, 10, false);
  std::ostringstream log;
  std::istringstream good(k.bytes);
  const Verified played = verifyRun(good, "bench.run", LUMORA_REAL_ASSETS, log);
  int edits = 0, refused = 0, otherwise = 0, same = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < k.bytes.size(); ++at) {
      for (int change : {0x01, 0x80, 0xff}) {
        std::string edited = k.bytes;
        edited[at] = static_cast<char>(static_cast<unsigned char>(edited[at]) ^ change);
        ++edits;
        std::istringstream in(edited);
        try {
          Verified v = verifyRun(in, "bench.run", LUMORA_REAL_ASSETS, log);
          if (!v.difference.empty() || v.score != played.score) {
            ++otherwise;
          } else {
            ++same;
          }
        } catch (const VerifyError&) {
          ++refused;
        }
      }
    }
  }
  state.counters["edits"] = edits;
  state.counters["refused"] = refused;
  state.counters["played_otherwise"] = otherwise;
  state.counters["played_the_same"] = same;
}
BENCHMARK(BM_ByteEdits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora
