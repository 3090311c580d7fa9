/*
 * Worker threads claim queued runs from the board, play each one again and settle the outcome,
 * until stop(). verifyBody first checks that the body can be read and names a known track and
 * level, and only then replays it under a CPU limit; failures it catches become a reason in the
 * Outcome. The threads share a mutex, a stop flag and a wake counter, which together make sure
 * that a wake during a claim is not missed.
 */
#include "board/Verifier.h"

#include <time.h>

#include <iostream>
#include <sstream>

#include "replay/RunFile.h"
#include "replay/Verify.h"

namespace lumora::board {

namespace fs = std::filesystem;

namespace {

// This clock advances only while the calling thread runs, so waiting or the other verifiers' work
// does not use up a run's limit.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Outcome refused(std::string why) {
  Outcome o;
  o.reason = std::move(why);
  return o;
}

/// A reader's message without the file name verifyRun puts in front ("run: ...").
std::string withoutName(const std::string& message) {
  // rfind from position 0 can match only at the start: "run: bad header" becomes "bad header", and
  // a later "run: " stays.
  const std::string prefix = "run: ";
  return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

Outcome verifyBody(const std::string& body, const fs::path& assets, double cpuSeconds) {
  ReplaySetup setup(assets);
  return verifyBody(body, setup, cpuSeconds);
}

Outcome verifyBody(const std::string& body, ReplaySetup& setup, double cpuSeconds) {
  RunEnd end;
  // Each reader gets a stream of its own, since the one before has already consumed part of its
  // input.
  try {
    std::istringstream in(body);
    RunReader reader(in);
    RunHeader header = reader.header();  // refuses another build's run, naming both
    std::istringstream again(body);
    end = readRunEnd(again);
  } catch (const RunFileError& e) {
    return refused(std::string("not a run file of this build: ") + e.what());
  }
  const Track* track = trackOfScene(end.scene);
  if (!track) return refused("the run is on the scene " + end.scene + ", which has no board");
  if (end.level < 1 || end.level > kLevels) return refused("the run's speed level is not 1 to 4");
  // Track and level are set before the replay, so a run refused during it still carries them.
  Outcome o;
  o.track = track->name;
  o.level = end.level;
  // A deadline on the thread's running total: with 100 s already used and a limit of 60, it is
  // 160.
  const double limit = threadCpuSeconds() + cpuSeconds;
  // The clock is read once every 256 frames: reading it costs more than a frame's check.
  auto keepGoing = [&](std::uint32_t played) { return (played & 255) != 0 || threadCpuSeconds() < limit; };
  try {
    std::istringstream in(body);
    std::ostringstream log;  // what the game says while it plays is no business of the board's
    Verified v = verifyRun(in, "run", setup, log, keepGoing);
    if (!v.difference.empty()) {
      o.reason = "the run does not play as recorded: " + v.difference;
      return o;
    }
    o.verified = true;
    o.score = v.score;
  } catch (const VerifyStopped&) {
    o.reason = "the run took more than " + std::to_string(static_cast<int>(cpuSeconds)) + " s of CPU time to verify";
  } catch (const VerifyError& e) {
    o.reason = (e.status == 2 ? "not a run file of this build: " : "the run needs what this board lacks: ") +
               withoutName(e.what());
  }
  return o;
}

Verifiers::Verifiers(Board& board, Config config, std::function<std::int64_t()> clock)
    : board_(board), config_(std::move(config)), clock_(std::move(clock)) {
  // The threads may run before the constructor returns. threads_ is the last member, so the mutex,
  // counters and flags they use already exist.
  for (int i = 0; i < config_.threads; ++i) threads_.emplace_back([this] { work(); });
}

Verifiers::~Verifiers() { stop(); }

void Verifiers::wake() {
  std::lock_guard lock(mutex_);
  ++wakes_;
  wake_.notify_one();
}

void Verifiers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with the mutex released, because work() needs it to see stopping_. A run being played
  // is finished first, and joinable() lets stop() be called twice.
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void Verifiers::work() {
  // Kept from run to run: each scene and template file is parsed once a thread.
  ReplaySetup setup(config_.assets);
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      // Noted before the claim: if a run is queued after the claim found none, wakes_ differs from
      // `seen` and the wait below ends at once.
      seen = wakes_;
    }
    std::optional<Claimed> run;
    try {
      run = board_.claim(clock_(), config_.leaseSeconds);
      if (run) {
        Outcome o;
        // With 3 attempts allowed, a run claimed with a count of 4 is refused without being
        // played.
        if (run->attempts > config_.attempts) {
          o.reason = "the run stopped its verifier " + std::to_string(config_.attempts) + " times";
        } else {
          double before = threadCpuSeconds();
          o = verifyBody(run->body, setup, config_.cpuSeconds);
          counts_.cpuMicros += static_cast<std::int64_t>((threadCpuSeconds() - before) * 1e6);
        }
        if (board_.settle(*run, o, clock_())) {
          ++(o.verified ? counts_.verified : counts_.refused);
        } else {
          ++counts_.lostLeases;
        }
        // Straight to the next claim without waiting, so a backlog is worked off at full speed;
        // stopping_ is still checked between runs.
        continue;
      }
    } catch (const std::exception& e) {
      // The database is away (restarting, full): the run's lease runs out and it is taken again.
      ++counts_.errors;
      std::cerr << "lumora-board: verifier: " << e.what() << "\n";
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(config_.pollSeconds),
                   [&] { return stopping_ || wakes_ != seen; });
  }
}

}  // namespace lumora::board
