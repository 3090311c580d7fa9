#include "support/Process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumora::test {

namespace {

// Root passes every permission check through these; a game run as root must do without them
// for a read-only folder to be read-only to it.
constexpr int kPermissionBypasses[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// In the child, before exec: a process run as root gets exactly its bounding set on exec.
bool giveUpPermissionBypasses() {
  if (geteuid() != 0) return true;
  for (int cap : kPermissionBypasses) {
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
  }
  return true;
}

constexpr int kCannotDropStatus = 126;

// The child's environment: this process's, with the options' changes.
std::vector<std::string> childEnvironment(const RunOptions& options) {
  std::vector<std::pair<std::string, std::optional<std::string>>> changes = options.env;
  if (!options.dataHome.empty()) changes.emplace_back("XDG_DATA_HOME", options.dataHome);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) env.push_back(std::move(entry));
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

}  // namespace

ProcessResult runLumora(const std::vector<std::string>& args, const std::string& dataHome) {
  RunOptions options;
  options.dataHome = dataHome;
  return runLumora(args, options);
}

ProcessResult runLumora(const std::vector<std::string>& args, const RunOptions& options) {
  return runProgram(LUMORA_BINARY, args, options);
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  // Everything the child needs is made before the fork: a test process may have threads (the
  // GL driver's, the sound's), and a child of such a process may not allocate before exec.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = childEnvironment(options);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const char* stdoutTo = options.stdoutTo.empty() ? nullptr : options.stdoutTo.c_str();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = stdoutTo ? open(stdoutTo, O_WRONLY | O_CLOEXEC) : outPipe[1];
    if (out < 0) _exit(127);
    dup2(out, 1);
    dup2(errPipe[1], 2);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    if (options.obeyFilePermissions && !giveUpPermissionBypasses()) _exit(kCannotDropStatus);
    if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  ProcessResult r;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  bool closing = false;  // SIGTERM sent
  while (open > 0) {
    poll(fds, 2, -1);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
        if (i == 1 && options.closeAfterFirstErrorLine && !closing && r.err.find('\n') != std::string::npos) {
          closing = kill(pid, SIGTERM) == 0;
        }
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (options.obeyFilePermissions && r.status == kCannotDropStatus && r.err.empty()) r.status = -1;
  return r;
}

}  // namespace lumora::test
