#include "engine/files/BackgroundWorker.h"

namespace lumora {

BackgroundWorker::~BackgroundWorker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  asked_.notify_one();
  thread_.join();  // every ask is answered before the thread ends: nothing asked is lost
}

void BackgroundWorker::ask() {
  {
    std::lock_guard lock(mutex_);
    ++asks_;
    if (!thread_.joinable()) thread_ = std::thread([this] { runWhileAsked(); });
  }
  asked_.notify_one();
}

void BackgroundWorker::waitForRuns() {
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [this] { return answers_ == asks_; });
}

void BackgroundWorker::runWhileAsked() {
  std::unique_lock lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return stopping_ || answers_ < asks_; });
    if (answers_ == asks_) return;  // stopping, with every ask answered
    // The run begins after every ask counted here, so it sees what each left for it.
    const std::uint64_t answering = asks_;
    lock.unlock();
    work_();
    lock.lock();
    answers_ = answering;
    answered_.notify_all();
  }
}

}  // namespace lumora
