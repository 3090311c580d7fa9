#pragma once
// The command line of `lumora`: the game in a window (with --screenshot and --frame-times), the
// headless runner, `replay` (a recorded run played in a window), `verify` (one played again
// headless, its end checked against the recording), `runs` (the kept best runs listed, exported
// and imported), the store commands, --help and --version. main() only forwards to
// runCommandLine, so tests can drive the whole program in-process.
//
// Exit status: 0 success, 2 bad usage or a bad input script, 1 a runtime failure (a damaged
// scene, template or model file among them).

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace lumora {

class Registry;

/// Runs `lumora ARGS...`. `extraComponents` lets tests add component types of their own.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::function<void(Registry&)>& extraComponents = {});

}  // namespace lumora
