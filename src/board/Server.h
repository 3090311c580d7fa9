#pragma once
// The board's HTTP API (docs/board.md) on cpp-httplib: routes, limits and the answers' JSON.
// Everything it knows is in the database; the limits and metrics are this process's own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/Board.h"
#include "board/RateLimit.h"
#include "board/Verifier.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace lumora::board {

struct ServerConfig {
  std::size_t maxRunBytes = 8 << 20;  ///< a bigger body is answered 413
  double keyPerMinute = 20;           ///< submits and renames per key, half of them at once
  double addressPerMinute = 600;      ///< requests per address, a sixth of them at once
  int readTimeoutSeconds = 10;        ///< a client silent for this long mid-request is cut off
  int threads = 64;                   ///< requests served at once
  bool forwardedFor = false;          ///< limit by X-Forwarded-For's last entry on requests from loopback
};

class Server {
 public:
  Server(Board& board, Database& db, Verifiers& verifiers, ServerConfig config, std::function<std::int64_t()> clock);
  ~Server();

  /// Binds to `host`:`port` (0: any free port); the port bound, or -1.
  int bind(const std::string& host, int port);
  /// Serves until stop().
  void serve();
  void stop();

 private:
  void routes();
  std::string page();
  std::string metrics();
  std::string clientAddress(const httplib::Request& req) const;

  Board& board_;
  Database& db_;
  Verifiers& verifiers_;
  ServerConfig config_;
  std::function<std::int64_t()> clock_;
  RateLimit perKey_, perAddress_;
  std::unique_ptr<httplib::Server> http_;
  struct Counts;
  std::unique_ptr<Counts> counts_;
};

}  // namespace lumora::board
