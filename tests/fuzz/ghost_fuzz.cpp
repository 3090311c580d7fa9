// Fuzzes the ghost's reader of a kept run, which keeps only the placements a run can hold.
#include <sstream>

#include "RunInput.h"
#include "replay/Ghost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(runFileOf(data, size));
  try {
    lumora::readGhostRun(in);
  } catch (const lumora::RunFileError&) {
  }
  return 0;
}
