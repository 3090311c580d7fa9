// What the online board costs the frame: the windowed game (offscreen, as window_bench runs it)
// played as an autopilot screenshot run of S seconds (default 60) with --frame-times, in turn, N rounds:
// never opted in; opted in with the board down (nothing listens at its address); and opted in
// with a slow board (a server here that holds every request 4 s before answering 503). Each
// game keeps a new best run early, which its link then tries to send for the rest of the game.
// Prints a Markdown table: frames, median and p99 of the frames after the first, pooled over
// the rounds, and each p99's ratio to the never-opted-in one measured alongside it.
//
//   board_bench [--runs N] [--seconds S]

#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "online/BoardFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

/// Runs `args` to its end, output thrown away; its exit status.
int run(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Every frame's seconds after the first, from a --frame-times file.
std::vector<double> framesOf(const fs::path& file) {
  std::ifstream in(file);
  std::vector<double> frames;
  double first = 0, s = 0;
  in >> first;  // when the first frame was shown
  bool skipped = false;
  while (in >> s) {
    if (skipped) frames.push_back(s);
    skipped = true;
  }
  return frames;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

/// A board that takes its time: every request waits 4 s, then is told the board is busy.
class SlowBoard {
 public:
  SlowBoard() {
    server_.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::seconds(4));
      res.status = 503;
      return httplib::Server::HandlerResponse::Handled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~SlowBoard() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

/// An address nothing listens at: a port taken from the system, then let go.
std::string downAddress() {
  httplib::Server s;
  int port = s.bind_to_any_port("127.0.0.1");
  s.stop();
  return "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  int seconds = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--runs") rounds = std::stoi(argv[i + 1]);
    if (flag == "--seconds") seconds = std::stoi(argv[i + 1]);
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SlowBoard slow;
  struct Setting {
    std::string name, address;
    std::vector<double> frames;
    int waiting = 0;  // runs still waiting for the board at the game's end, over the rounds
  };
  std::vector<Setting> settings{{"never opted in", "", {}, 0},
                                {"board down", downAddress(), {}, 0},
                                {"board slow (4 s an answer)", slow.address(), {}, 0}};
  char work[] = "/tmp/lumora-board-bench-XXXXXX";
  if (!mkdtemp(work)) return 1;
  // The run ends about 28 s in and is kept: the link has it from then on. A second run follows.
  std::ofstream(fs::path(work) / "input.txt") << "1.5 key Space\n35 key Space\n";
  for (int round = 0; round < rounds; ++round) {
    for (Setting& s : settings) {
      fs::path data = fs::path(work) / ("data-" + std::to_string(round) + "-" + std::to_string(&s - &settings[0]));
      if (!s.address.empty()) {
        lumora::BoardFiles files(data);
        files.save({true, "Bench", s.address});
        files.keyOrNew();
      }
      fs::path times = data.string() + ".times";
      int status =
          run({LUMORA_BINARY, "--screenshot", (fs::path(work) / "last.png").string(), "--window", "1280x720",
               "--seconds", std::to_string(seconds), "--autopilot", "--reaction", "0.9", "--seed", "1", "--input",
               (fs::path(work) / "input.txt").string(), "--frame-times", times.string(), "--data-dir", data.string()});
      if (status != 0) {
        std::cerr << "board_bench: the game ended with " << status << "\n";
        return 1;
      }
      std::vector<double> f = framesOf(times);
      s.frames.insert(s.frames.end(), f.begin(), f.end());
      for (const lumora::BoardRunRecord& r : lumora::BoardFiles(data).runs()) {
        s.waiting += r.status == lumora::BoardRunRecord::Status::Waiting;
      }
    }
  }
  double baseP99 = quantile(settings[0].frames, 0.99);
  std::printf("| board | frames | median ms | p99 ms | p99 ratio | runs left waiting |\n|---|---|---|---|---|---|\n");
  for (const Setting& s : settings) {
    double p99 = quantile(s.frames, 0.99);
    std::printf("| %s | %zu | %.2f | %.2f | %.2f | %d |\n", s.name.c_str(), s.frames.size(),
                1000 * quantile(s.frames, 0.5), 1000 * p99, baseP99 > 0 ? p99 / baseP99 : 0, s.waiting);
  }
  fs::remove_all(work);
  return 0;
}
