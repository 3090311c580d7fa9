// Fuzzes the path verify and runs import take: the run's start put into a fresh world and checked,
// then its frames played again headless, on the game's real scenes.
#include <sstream>

#include "RunInput.h"
#include "replay/Verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(runFileOf(data, size));
  std::ostringstream log;
  try {
    // Ten seconds of game at most: a longer run is the same code again.
    lumora::verifyRun(in, "fuzz.run", LUMORA_REAL_ASSETS, log, {}, [](std::uint32_t frames) { return frames < 600; });
  } catch (const lumora::VerifyError&) {
  }
  return 0;
}
