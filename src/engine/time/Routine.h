#pragma once
// Timed sequences: C++20 coroutines that wait in seconds of game time.
//
//   Routine speedUp() { while (playing) { extra += 0.04f; co_await wait(0.1f); } }
//   ...  startRoutine(speedUp());
//
// The first part runs at once, inside the call that creates the routine. Each later part runs
// in the frame's routine phase, at the first frame after its wait has elapsed (never in the
// frame that started the wait). A routine ends with its object, and when its object is hidden.

#include <coroutine>
#include <utility>

namespace lumora {

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    float pendingWait = 0;  ///< seconds asked for by the last co_await wait(...)
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { throw; }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { reset(); }

  /// Hands the coroutine over to a scheduler, which then owns it.
  Handle release() { return std::exchange(handle_, {}); }
  bool done() const { return !handle_ || handle_.done(); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Awaitable returned by wait(): suspends the routine for `seconds` of game time.
struct Wait {
  float seconds;  ///< seconds of game time; 0 means "until the next frame"
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().pendingWait = seconds; }
  void await_resume() const noexcept {}
};

inline Wait wait(float seconds) { return Wait{seconds}; }

}  // namespace lumora
