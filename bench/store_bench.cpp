// The save store on a real file (progress.db in a fresh folder under the temporary directory;
// set TMPDIR to measure another disk). A write returns once the store's own thread has it; that
// thread commits it through the write-ahead log with synchronous=FULL, so a commit costs the
// disk's flush. A read never leaves memory. The store holds kKeys keys, about what a save that
// has played both tracks holds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/SaveStore.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 64;

/// A store on a file in a folder of its own, with kKeys keys written, removed afterwards.
struct FileStore {
  FileStore() {
    fs::remove_all(dir);
    store = SaveStore::open(dir, log);
    for (int i = 0; i < kKeys; ++i) {
      keys.push_back("key" + std::to_string(i));
      store->writeFloat(keys.back(), float(i));
    }
    store->waitForCommits();
  }
  ~FileStore() {
    store.reset();
    fs::remove_all(dir);
  }
  fs::path dir = fs::temp_directory_path() / ("lumora-store-bench-" + std::to_string(getpid()));
  std::ostringstream log;
  std::unique_ptr<SaveStore> store;
  std::vector<std::string> keys;
};

// Runs `write` once an iteration on a store on a file, each clocked on its own as well: p50_us,
// p99_us and max_us say how long a frame that writes may stall.
template <typename Write>
void clockWrites(benchmark::State& state, Write write) {
  using Clock = std::chrono::steady_clock;
  FileStore f;
  std::vector<double> us;
  std::size_t i = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    write(*f.store, f.keys[i % f.keys.size()], float(i));
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ++i;
  }
  f.store->waitForCommits();
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * double(us.size())))]; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = us.back();
  state.SetLabel(f.log.str().empty() ? "committed" : f.log.str());
}

// What a frame pays for a write: handing it to the store's thread. Writes one after another
// without a pause, so that each finds a commit running, which is the worst case for the hand-over.
void BM_StoreWrite(benchmark::State& state) {
  clockWrites(state, [](SaveStore& store, const std::string& key, float value) { store.writeFloat(key, value); });
}
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond);

// A write until it is on the disk: the commit's own cost, which the store's thread pays.
void BM_StoreWriteCommitted(benchmark::State& state) {
  clockWrites(state, [](SaveStore& store, const std::string& key, float value) {
    store.writeFloat(key, value);
    store.waitForCommits();
  });
}
BENCHMARK(BM_StoreWriteCommitted)->Unit(benchmark::kMicrosecond);

void BM_StoreRead(benchmark::State& state) {
  FileStore f;
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.store->readFloat(f.keys[i++ % f.keys.size()]));
}
BENCHMARK(BM_StoreRead);

void BM_StoreReadMissing(benchmark::State& state) {
  FileStore f;
  const std::string missing = "ennatys99";
  for (auto _ : state) benchmark::DoNotOptimize(f.store->readFloat(missing));
}
BENCHMARK(BM_StoreReadMissing);

}  // namespace
}  // namespace lumora
