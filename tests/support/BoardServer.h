#pragma once
// Fixtures for the board's tests: real runs made by the real game, a PostgreSQL of the test's
// own in a temporary folder, and the real lumora-board as a child process on loopback.

#include <sys/types.h>

#include <httplib.h>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace lumora::test {

/// Runs the headless game made, once per test program: `LumoraScene-2` runs of a few seeds
/// (each a different score), and one on the proving ground, which has no board.
struct SampleRuns {
  std::vector<std::string> countryside;
  std::string provingGround;
};
const SampleRuns& sampleRuns();
/// Plays the headless game once with `args`, Space pressed at 1.5 s, in a data folder of its
/// own, and gives the run it kept under the name `kept` ("LumoraScene-2.run").
std::string playedRun(const std::vector<std::string>& args, const std::string& kept);

/// A PostgreSQL server of its own, on a Unix socket in a temporary folder; run as the user
/// nobody when the tests run as root, as PostgreSQL refuses root. Stopped with the object.
class Postgres {
 public:
  /// Why there can be none here ("" when there can): the server's programs are missing.
  static std::string whyNot();
  Postgres();
  ~Postgres();
  std::string url() const;
  /// Stops the server at once (as a crash would) and starts it again.
  void restart();

 private:
  void start();
  TempDir dir_;
};

/// The database URL for a back end by name, "sqlite" or "postgresql".
class Backend {
 public:
  explicit Backend(const std::string& kind);
  std::string url() const { return url_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::unique_ptr<Postgres> postgres_;
  std::string url_;
};

/// lumora-board, started on 127.0.0.1 on a free port with the test assets' game, and ended with
/// the object (SIGTERM, then SIGKILL).
class BoardProcess {
 public:
  BoardProcess(const std::string& database, const std::vector<std::string>& more = {});
  ~BoardProcess();
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  int port() const { return port_; }
  std::unique_ptr<httplib::Client> client() const;
  /// Ends the process with SIGKILL, as a crash would.
  void kill();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

/// A player's key, made from `n`.
std::string keyOf(int n);
httplib::Headers player(int n, const std::string& name = "");

/// A run's status once it is no longer waiting (bounded: gives up after 60 s).
nlohmann::json settled(httplib::Client& c, const std::string& id);

}  // namespace lumora::test
