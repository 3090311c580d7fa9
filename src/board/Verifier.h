#pragma once
// The board's verifiers: worker threads that take waiting runs from the queue, play each again
// headless as `lumora verify` does, within a limit of CPU time, and settle it verified or
// refused. Any number of board processes may run them on one database: a run is leased to one
// verifier at a time, and a lease whose holder died runs out and the run is taken again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/Board.h"

namespace lumora {
struct ReplaySetup;
}

namespace lumora::board {

/// Plays `body` again and says what it is; never throws for anything in the body.
/// `cpuSeconds` bounds the CPU time the calling thread spends on it.
Outcome verifyBody(const std::string& body, const std::filesystem::path& assets, double cpuSeconds);
/// The same on the calling thread's kept setup, as each verifier thread does.
Outcome verifyBody(const std::string& body, ReplaySetup& setup, double cpuSeconds);

struct VerifierCounts {
  std::atomic<std::int64_t> verified{0}, refused{0}, lostLeases{0}, errors{0};
  std::atomic<std::int64_t> cpuMicros{0};  ///< CPU time spent verifying
};

class Verifiers {
 public:
  struct Config {
    std::filesystem::path assets;
    int threads = 1;
    double cpuSeconds = 60;  ///< a run's limit
    std::int64_t leaseSeconds = 120;
    int attempts = 3;           ///< leases a run may have before it is refused as one that kills its verifier
    double pollSeconds = 0.25;  ///< how often an idle verifier looks for work other processes queued
  };
  Verifiers(Board& board, Config config, std::function<std::int64_t()> clock);
  ~Verifiers();
  Verifiers(const Verifiers&) = delete;
  Verifiers& operator=(const Verifiers&) = delete;

  /// A run was just queued here: an idle verifier looks at once.
  void wake();
  void stop();
  const VerifierCounts& counts() const { return counts_; }

 private:
  void work();

  Board& board_;
  Config config_;
  std::function<std::int64_t()> clock_;
  VerifierCounts counts_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t wakes_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace lumora::board
