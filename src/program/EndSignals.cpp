#include "program/EndSignals.h"

#include <signal.h>
#include <stdlib.h>

#include <array>

namespace lumora {

namespace {

volatile sig_atomic_t gReceived = 0;
constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
std::array<struct sigaction, 3> gBefore{};
int gLiving = 0;

void note(int signal) {
  if (!gReceived) gReceived = signal;
}

}  // namespace

EndSignals::EndSignals() {
  if (gLiving++ > 0) return;
  // The window's library would take SIGTERM and SIGINT as a close of the window and leave
  // SIGHUP to end the game at once: these handlers hear all three alike.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction act {};
    act.sa_handler = note;
    sigemptyset(&act.sa_mask);
    sigaction(kSignals[i], &act, &gBefore[i]);
  }
}

EndSignals::~EndSignals() {
  if (--gLiving > 0) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gBefore[i], nullptr);
}

int EndSignals::received() { return gReceived; }

}  // namespace lumora
