#pragma once
// Runs the real `lumora` program as a child process and collects what it printed.

#include <string>
#include <vector>

namespace lumora::test {

struct ProcessResult {
  int status = -1;  ///< exit status; 128 + N when killed by signal N
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// Runs LUMORA_BINARY with `args`, with XDG_DATA_HOME pointed at `dataHome` when given.
ProcessResult runLumora(const std::vector<std::string>& args, const std::string& dataHome = "");

}  // namespace lumora::test
