/*
 * Starts the game, PostgreSQL and lumora-board as child processes and talks to the board over
 * loopback HTTP. A Postgres or Backend supplies the database URL that a BoardProcess is started
 * with; requests then go through its client() with the headers from player(), and settled() polls
 * for the outcome. The database's owner must outlive the board, since its destructor stops the
 * server or removes the folder. Failed starts throw std::runtime_error.
 */
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/BoardServer.h"
#include "support/Process.h"

namespace lumora::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPgBin = "/usr/lib/postgresql/15/bin/";

// A file that cannot be opened reads as empty, which playedRun() takes to mean that no run was
// kept.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// Runs a PostgreSQL program, as nobody when this is root.
void pg(const std::vector<std::string>& args) {
  std::vector<std::string> all;
  std::string program = std::string(kPgBin) + args[0];
  if (geteuid() == 0) {
    // setpriv changes user and then execs the program named after its options, so the exit status
    // checked below is still the program's own.
    all = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
    program = "/usr/bin/setpriv";
  }
  all.insert(all.end(), args.begin() + 1, args.end());
  ProcessResult r = runProgram(program, all, {});
  if (r.status != 0) throw std::runtime_error(args[0] + " failed: " + r.err + r.out);
}

}  // namespace

std::string playedRun(const std::vector<std::string>& more, const std::string& kept) {
  TempDir dir;
  // The temporary stream is closed at the end of this statement, so the script is on disk before
  // the game starts.
  std::ofstream(dir.path() / "input.txt") << "1.5 key Space\n";
  std::vector<std::string> args{"--headless", "--input", (dir.path() / "input.txt").string(), "--data-dir",
                                (dir.path() / "data").string()};
  args.insert(args.end(), more.begin(), more.end());
  ProcessResult r = runLumora(args);
  if (r.status != 0) throw std::runtime_error("the game did not play: " + r.err);
  std::string bytes = bytesOf(dir.path() / "data" / "runs" / kept);
  if (bytes.empty()) throw std::runtime_error("the game kept no run " + kept);
  return bytes;
}

const SampleRuns& sampleRuns() {
  // The first caller waits for four games. If one throws, the static stays uninitialised and the
  // next call tries again.
  static const SampleRuns runs = [] {
    SampleRuns s;
    for (const char* seed : {"1", "2", "3"}) {
      s.countryside.push_back(
          playedRun({"--autopilot", "--reaction", "0.9", "--seed", seed, "--seconds", "40"}, "LumoraScene-2.run"));
    }
    s.provingGround = playedRun({"--scene", "ProvingGround", "--seed", "3", "--seconds", "10"}, "ProvingGround-2.run");
    return s;
  }();
  return runs;
}

std::string Postgres::whyNot() {
  return fs::exists(std::string(kPgBin) + "initdb") ? "" : "PostgreSQL 15 is not installed (postgresql-15)";
}

Postgres::Postgres() {
  // mkdtemp leaves the folder open to its owner only, so it must change hands before initdb, run
  // as nobody, can create "data" in it.
  if (geteuid() == 0) {
    passwd* nobody = getpwnam("nobody");
    if (!nobody || chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      throw std::runtime_error("cannot give the test's folder to nobody");
    }
  }
  pg({"initdb", "-D", (dir_.path() / "data").string(), "-U", "lumora", "--auth=trust", "--no-sync", "-E", "UTF8",
      "--no-instructions"});
  start();
}

// The -l log file matters: runProgram() reads until its pipes close, and a server that had
// inherited them would keep it waiting.
void Postgres::start() {
  // A Unix socket in the folder only: no TCP port at all, so nothing outside can reach it.
  pg({"pg_ctl", "-D", (dir_.path() / "data").string(), "-l", (dir_.path() / "log").string(), "-w", "-t", "60", "-o",
      "-k " + dir_.path().string() + " -c listen_addresses= -c fsync=off", "start"});
}

void Postgres::restart() {
  // An immediate stop skips the shutdown checkpoint, so the next start goes through WAL recovery.
  pg({"pg_ctl", "-D", (dir_.path() / "data").string(), "-m", "immediate", "-w", "stop"});
  start();
}

Postgres::~Postgres() {
  // An exception leaving a destructor would end the test program. The folder goes only after this
  // body, once the stop has been tried.
  try {
    pg({"pg_ctl", "-D", (dir_.path() / "data").string(), "-m", "immediate", "-w", "stop"});
  } catch (const std::exception&) {
  }
}

std::string Postgres::url() const { return "postgresql://lumora@/postgres?host=" + dir_.path().string(); }

// Any kind but "postgresql" gets an SQLite file in dir_; the PostgreSQL server keeps its data in a
// folder of its own.
Backend::Backend(const std::string& kind) {
  if (kind == "postgresql") {
    postgres_ = std::make_unique<Postgres>();
    url_ = postgres_->url();
  } else {
    url_ = "sqlite:" + (dir_.path() / "board.db").string();
  }
}

BoardProcess::BoardProcess(const std::string& database, const std::vector<std::string>& more) {
  std::vector<std::string> args{LUMORA_BOARD_BINARY, "--database",       database,    "--listen", "127.0.0.1:0",
                                "--assets",          LUMORA_REAL_ASSETS, "--workers", "2"};
  args.insert(args.end(), more.begin(), more.end());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    // The copy on descriptor 1 lacks O_CLOEXEC, so it alone survives the exec.
    dup2(out[1], 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With this end still open here, a child that died early would never give end-of-file below.
  close(out[1]);
  // The first line says the port: "lumora-board: listening on 127.0.0.1:PORT (...)".
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // The 30 s limit is for each wait, and a line may arrive in pieces.
  while (line.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  auto colon = line.rfind(':', line.find(" ("));
  if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
    // The destructor does not run when a constructor throws, so the child is ended and reaped
    // here.
    kill();
    throw std::runtime_error("lumora-board did not start: " + line);
  }
  port_ = std::stoi(line.substr(colon + 1));
}

void BoardProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // A reaped pid may be reused; -1 makes later calls and the destructor do nothing.
  pid_ = -1;
}

BoardProcess::~BoardProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Up to 500 waits of 10 ms give the board about 5 s to end on SIGTERM.
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill();
}

std::unique_ptr<httplib::Client> BoardProcess::client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
  c->set_read_timeout(30, 0);
  return c;
}

std::string keyOf(int n) {
  // 64 hex digits and the terminator: 31 becomes 62 zeros and "1f".
  char buf[65];
  std::snprintf(buf, sizeof buf, "%064x", n);
  return buf;
}

httplib::Headers player(int n, const std::string& name) {
  httplib::Headers h{{"Authorization", "Bearer " + keyOf(n)}};
  if (!name.empty()) h.emplace("X-Lumora-Name", name);
  return h;
}

nlohmann::json settled(httplib::Client& c, const std::string& id) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  nlohmann::json j;
  while (std::chrono::steady_clock::now() < until) {
    auto res = c.Get("/v1/runs/" + id);
    if (res && res->status == 200) {
      j = nlohmann::json::parse(res->body);
      if (j["status"] != "waiting") return j;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout this is the last "waiting" answer, or a null value if no request got a 200.
  return j;
}

}  // namespace lumora::test
