#pragma once
// One thread of work beside the caller's, for writing to the disk without holding up a frame:
// the store's committer and the kept runs' keeper. ask() asks for a run of the work; asks made
// while a run is under way are answered together by the next one, which takes whatever the
// asks left for it (so a store merges the writes made meanwhile into one commit). The thread
// starts with the first ask and, when the worker goes, ends after answering every ask made.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace lumora {

class BackgroundWorker {
 public:
  /// `work` runs on the worker's thread, one run at a time; it takes what there is to do from
  /// its owner, under the owner's own lock.
  explicit BackgroundWorker(std::function<void()> work) : work_(std::move(work)) {}
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;
  ~BackgroundWorker();

  /// Asks for a run of the work after what the caller has just left for it.
  void ask();
  /// Waits until every ask made so far is answered by a run that began after it.
  void waitForRuns();

 private:
  void runWhileAsked();

  std::function<void()> work_;
  std::mutex mutex_;                  // guards what follows
  std::condition_variable asked_;     // the thread waits on it for asks and for stopping
  std::condition_variable answered_;  // callers wait on it for every ask to be answered
  std::uint64_t asks_ = 0;            // asks made
  std::uint64_t answers_ = 0;         // asks answered by a run
  bool stopping_ = false;             // the worker is going
  std::thread thread_;                // started by the first ask
};

}  // namespace lumora
