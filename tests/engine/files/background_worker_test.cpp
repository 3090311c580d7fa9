// The worker behind the store's committer and the kept runs' keeper: asks made during a run are
// answered by one more run, waiting sees every ask answered, and going answers what is asked.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "engine/files/BackgroundWorker.h"

namespace lumora {
namespace {

TEST(BackgroundWorker, AsksMadeDuringARunAreAnsweredByOneMoreRun) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<int> runs = 0;
  BackgroundWorker worker([&] {
    if (runs++ == 0) {
      started.set_value();
      released.wait();
    }
  });
  worker.ask();
  started.get_future().wait();
  for (int i = 0; i < 3; ++i) worker.ask();  // while the first run is held
  release.set_value();
  worker.waitForRuns();
  EXPECT_EQ(runs, 2);
  worker.waitForRuns();
  EXPECT_EQ(runs, 2) << "nothing asked, nothing run";
}

TEST(BackgroundWorker, GoingAnswersEveryAskFirstAndRunsNothingUnasked) {
  int runs = 0;
  {
    BackgroundWorker idle([&] { ++runs; });
  }
  EXPECT_EQ(runs, 0);
  {
    BackgroundWorker worker([&] { ++runs; });
    worker.ask();
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace lumora
