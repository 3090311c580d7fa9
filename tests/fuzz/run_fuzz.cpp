// Fuzzes the run file reader: the run's start, its frames and its end record (see RunInput.h).
#include <sstream>

#include "RunInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(runFileOf(data, size));
  try {
    lumora::RunReader reader(in);
    reader.header();
    lumora::RunFrame frame;
    while (reader.nextFrame(frame)) {
    }
    reader.end();
  } catch (const lumora::RunFileError&) {
  }
  return 0;
}
