// lumora-board: the online board of verified runs (docs/board.md).

#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "board/Board.h"
#include "board/Database.h"
#include "board/Server.h"
#include "board/Verifier.h"

namespace fs = std::filesystem;
using namespace lumora::board;

namespace {

// The defaults quoted here are plain text and must be kept in step with Options and ServerConfig:
// 8388608 is the 8 << 20 of maxRunBytes.
constexpr const char* kUsage =
    "Usage: lumora-board --database sqlite:PATH|postgresql://... [--listen HOST:PORT] [options]\n"
    "\n"
    "  --database URL       sqlite:PATH (one machine) or a libpq URI postgresql://... (any number of boards)\n"
    "  --listen HOST:PORT   where to serve HTTP (default 127.0.0.1:8080; port 0 takes a free one)\n"
    "  --assets DIR         the game's assets, to play runs again (default: the installed game's)\n"
    "  --workers N          verifier threads (default: one a core)\n"
    "  --cpu-limit S        CPU seconds a run may take to verify (default 60)\n"
    "  --lease S            seconds a verifier holds a run before another may take it (default 180)\n"
    "  --max-run-bytes N    the largest run file taken (default 8388608)\n"
    "  --key-rate N         submits and renames a minute per key (default 20; 0: no limit)\n"
    "  --address-rate N     requests a minute per address (default 600; 0: no limit)\n"
    "  --read-timeout S     cut off a client silent for S seconds mid-request (default 10)\n"
    "  --http-threads N     requests served at once (default 64)\n"
    "  --connections N      PostgreSQL connections this process keeps at most (default 16)\n"
    "  --forwarded-for      behind a reverse proxy on this machine: limit by the address it forwards\n"
    "                       (the last X-Forwarded-For entry of a request from loopback)\n";

struct Options {
  std::string database;
  std::string host = "127.0.0.1";
  int port = 8080;
  fs::path assets;
  // hardware_concurrency() may return 0 when the count is unknown; the max still gives one worker.
  int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double cpuLimit = 60;
  std::int64_t lease = 180;
  int connections = 16;
  ServerConfig server;
};

// Exits with 2 for a bad command line, while main returns 1 for a failure at startup. Callers rely
// on it not returning and carry on without an else.
[[noreturn]] void usage(const std::string& why) {
  std::cerr << "lumora-board: " << why << "\n" << kUsage;
  std::exit(2);
}

double number(const std::string& option, const char* text, double least, double most) {
  double v = 0;
  auto [end, ec] = std::from_chars(text, text + std::strlen(text), v);
  // from_chars stops at the first character it cannot use, so *end catches trailing text such as
  // "8080x"; an empty text fails through ec. A fraction within the range passes, and callers that
  // cast to int cut it: 2.5 workers become 2.
  if (ec != std::errc() || *end || v < least || v > most) {
    usage(option + " " + text + ": expected a number from " + std::to_string(static_cast<long long>(least)) + " to " +
          std::to_string(static_cast<long long>(most)));
  }
  return v;
}

void listenAt(Options& o, const std::string& text) {
  // HOST:PORT, with an IPv6 host in brackets: [::1]:8080.
  auto colon = text.rfind(':');
  if (colon == std::string::npos) usage("--listen " + text + ": expected HOST:PORT");
  // Split at the last colon, so "[::1]:8080" gives "[::1]" and "8080", and the brackets then come
  // off to leave "::1".
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // ":8080" is refused rather than read as every interface.
  if (host.empty()) usage("--listen " + text + ": expected HOST:PORT");
  o.host = host;
  // The pointer runs to the end of `text`, so "host:" hands over an empty port and is refused. 0
  // is let through for bind() to pick a free port.
  o.port = static_cast<int>(number("--listen", text.c_str() + colon + 1, 0, 65535));
}

// The installed assets win over the source tree's. If neither has a scenes directory the installed
// path is returned anyway, and parse() then names it in its error unless --assets replaced it.
fs::path defaultAssets() {
  for (fs::path dir : {fs::path(LUMORA_INSTALL_ASSETS), fs::path(LUMORA_SOURCE_ASSETS)}) {
    if (fs::is_directory(dir / "scenes")) return dir;
  }
  return LUMORA_INSTALL_ASSETS;
}

Options parse(int argc, char** argv) {
  Options o;
  o.assets = defaultAssets();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (a == "--forwarded-for") {
      o.server.forwardedFor = true;
      continue;
    }
    // Everything below takes a value, so an unknown word at the end of the line also lands here;
    // hence the two-way message.
    if (i + 1 >= argc) usage(a == "" ? "an empty argument" : a + " needs a value, or is not an option");
    const char* v = argv[++i];
    if (a == "--database")
      o.database = v;
    else if (a == "--listen")
      listenAt(o, v);
    else if (a == "--assets")
      o.assets = v;
    else if (a == "--workers")
      o.workers = static_cast<int>(number(a, v, 0, 1024));
    else if (a == "--cpu-limit")
      o.cpuLimit = number(a, v, 0.01, 86400);
    else if (a == "--lease")
      o.lease = static_cast<std::int64_t>(number(a, v, 1, 86400));
    else if (a == "--max-run-bytes")
      o.server.maxRunBytes = static_cast<std::size_t>(number(a, v, 1, 1 << 30));
    else if (a == "--key-rate")
      o.server.keyPerMinute = number(a, v, 0, 1e9);
    else if (a == "--address-rate")
      o.server.addressPerMinute = number(a, v, 0, 1e9);
    else if (a == "--read-timeout")
      o.server.readTimeoutSeconds = static_cast<int>(number(a, v, 1, 3600));
    else if (a == "--connections")
      o.connections = static_cast<int>(number(a, v, 1, 1000));
    else if (a == "--http-threads")
      o.server.threads = static_cast<int>(number(a, v, 1, 4096));
    else
      usage("unknown option " + a);
  }
  if (o.database.empty()) usage("--database is required");
  // Compared after the loop, so the order of the options does not matter. A verifier may spend the
  // whole CPU limit on a run, and a lease no longer than that would let another take the run while
  // it is still being played. --cpu-limit 180 alone is refused, as the default lease is 180 too.
  if (static_cast<double>(o.lease) <= o.cpuLimit) usage("--lease must be longer than --cpu-limit");
  if (!fs::is_directory(o.assets / "scenes")) usage("--assets " + o.assets.string() + ": not the game's assets");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  // SIGTERM and SIGINT are taken by a thread of their own (sigwait), never in a handler: every
  // thread started from here on has them blocked.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  // Writing to a client that has hung up would otherwise end the process; ignored, the write fails
  // with an error instead.
  signal(SIGPIPE, SIG_IGN);
  try {
    // Board, verifiers and server are built on this database and are destroyed before it, in
    // reverse order of declaration.
    auto db = openDatabase(o.database, o.connections);
    Board board(*db);
    // Must come before the verifiers, whose threads start claiming runs as soon as they are
    // constructed.
    board.migrate();
    auto clock = [] {
      // Wall-clock seconds, the unit of the lease. Board processes sharing a database can compare
      // them, which steady_clock's own starting point would not allow.
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
    // Filled by position, so the order must match Verifiers::Config: 3 is attempts and 0.25 is
    // pollSeconds.
    Verifiers verifiers(board, {o.assets, o.workers, o.cpuLimit, o.lease, 3, 0.25}, clock);
    Server server(board, *db, verifiers, o.server, clock);
    // Bound before the stopper thread exists, so the early return leaves no unjoined thread
    // behind, which would terminate the process.
    int port = server.bind(o.host, o.port);
    if (port < 0) {
      std::cerr << "lumora-board: cannot listen on " << o.host << ":" << o.port << "\n";
      return 1;
    }
    std::thread stopper([&] {
      int which = 0;
      sigwait(&stopping, &which);
      server.stop();
    });
    // Prints the port actually bound, which differs from the one asked for when that was 0. endl
    // flushes, so a script reading through a pipe sees the line at once.
    std::cout << "lumora-board: listening on " << o.host << ":" << port << " (" << db->kind() << ")" << std::endl;
    server.serve();
    verifiers.stop();
    // If serve() returned without a signal, the stopper is still waiting and has to be woken
    // before it can be joined.
    if (stopper.joinable()) {
      // Wakes its sigwait, where SIGTERM is blocked for every thread: nothing is terminated by it.
      pthread_kill(stopper.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
      stopper.join();
    }
  } catch (const std::exception& e) {
    std::cerr << "lumora-board: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
