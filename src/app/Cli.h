#pragma once
// The command line of `lumora`: the headless runner, the store commands, --help and --version.
// main() only forwards to runCommandLine, so tests can drive the whole program in-process.
//
// Exit status: 0 success, 2 bad usage or a bad input file, 1 a runtime failure.

#include <iosfwd>
#include <string>
#include <vector>

namespace lumora {

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumora
