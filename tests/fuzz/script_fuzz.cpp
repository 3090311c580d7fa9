// Fuzzes the input script parser.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  // InputScriptError is an accepted answer to a bad script; any other exception leaves the
  // function and ends the run as a finding.
  try {
    lumora::parseInputScript(in, "fuzz.txt");
  } catch (const lumora::InputScriptError&) {
  }
  return 0;
}
