#pragma once
// Runs the real `lumora` program (or another program) as a child process and collects what it
// printed.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora::test {

struct ProcessResult {
  int status = -1;  ///< exit status; 128 + N when killed by signal N
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// How the child runs, beyond its arguments.
struct RunOptions {
  std::string dataHome;    ///< XDG_DATA_HOME for the child, when not empty
  std::string workingDir;  ///< the child's current folder, when not empty
  /// Environment variables set for the child (or removed, when the value is nullopt).
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  /// Makes file permissions hold for the child even when the tests run as root: it runs without
  /// the capabilities that let root write to read-only files and folders. With this set,
  /// the result has status -1 when the capabilities cannot be given up.
  bool obeyFilePermissions = false;
  /// Ends the game as a desktop session does (SIGTERM, which it ends on as it would by itself, exit 143)
  /// once it has written its first line on stderr: for windowed runs that are sure to say
  /// something and would otherwise play on.
  bool closeAfterFirstErrorLine = false;
  /// A file the child writes its standard output to (such as /dev/full) instead of the pipe
  /// the result's `out` is read from.
  std::string stdoutTo;
};

/// Runs LUMORA_BINARY with `args`, with XDG_DATA_HOME pointed at `dataHome` when given.
ProcessResult runLumora(const std::vector<std::string>& args, const std::string& dataHome = "");
ProcessResult runLumora(const std::vector<std::string>& args, const RunOptions& options);
/// Runs `program` (a path, not looked up on PATH) with `args`; status 127 when it cannot be run.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options);

}  // namespace lumora::test
