// Fuzzes the run file reader. A file from another build is refused at its header, so the input
// is what follows a header this build wrote: the frames and the end record.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "replay/RunFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string header = [] {
    std::string out;
    lumora::RunWriter(out).header({lumora::thisBuild(), 1, "ProvingGround", {{"vaikeus", 2}}});
    return out;
  }();
  std::istringstream in(header + std::string(reinterpret_cast<const char*>(data), size));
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
