/*
 * Serves the board over HTTP. The constructor sets the limits and registers the routes; bind()
 * must succeed before serve(), which blocks until stop(). A request is first charged to its
 * address, then its route checks headers and parameters, calls Board and answers; a DatabaseError
 * on the way becomes a 503. A new run is only queued here, and the verifiers are woken to judge
 * it. Handlers run on several pool threads at once, so the counts and the cached page they share
 * are atomic or guarded by the mutex in Counts.
 */
#include "board/Server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>

#include "board/Identity.h"
#include "engine/text/PlayerName.h"

namespace lumora::board {

using nlohmann::json;

// The mutex guards byStatus, page and pageAt; the two atomics are raised without it. pageAt starts
// at -1, which no time since 1970 equals, so the first visit builds the page.
struct Server::Counts {
  std::mutex mutex;
  std::map<int, std::int64_t> byStatus;
  std::atomic<std::int64_t> submitted{0}, limited{0};
  std::string page;  ///< the last page made, and when
  std::int64_t pageAt = -1;
};

namespace {

// Time for the rate limits. Setting the system clock does not move it, so the buckets neither fill
// nor drain by a jump; dates come from clock_ instead.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void error(httplib::Response& res, int status, const std::string& why) { answer(res, status, {{"error", why}}); }

void tooMany(httplib::Response& res, std::int64_t seconds) {
  res.set_header("Retry-After", std::to_string(seconds));
  error(res, 429, "too many requests: try again in " + std::to_string(seconds) + " s");
}

// Player names are chosen by players and end up in the page. A single pass over the input means
// the '&' of an added entity is not escaped again, and since the five characters are ASCII, UTF-8
// sequences pass through unchanged.
std::string htmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The cast drops the fraction: 1234.9 shows as 1234.
std::string scoreText(double score) {
  std::ostringstream s;
  s << static_cast<long long>(score);
  return s.str();
}

}  // namespace

std::string Server::clientAddress(const httplib::Request& req) const {
  // The forwarded header counts only when configured and when the peer is on this machine; any
  // other peer could have written it itself, so its socket address is used.
  if (!config_.forwardedFor || (req.remote_addr != "127.0.0.1" && req.remote_addr != "::1")) return req.remote_addr;
  // The proxy appends the address it was reached from; whatever comes before it the client wrote.
  std::string chain = req.get_header_value("X-Forwarded-For");
  // For "A, B" the last comma is at 1, so substr(2) gives " B" and the trimming leaves "B".
  // Without a comma the whole header is taken, and an empty result falls back to remote_addr.
  std::string last = chain.substr(chain.rfind(',') == std::string::npos ? 0 : chain.rfind(',') + 1);
  last.erase(0, last.find_first_not_of(' '));
  last.erase(last.find_last_not_of(' ') + 1);
  return last.empty() ? req.remote_addr : last;
}

// The bursts follow from the rates: 30 a minute per key allows 15 at once, 120 a minute per
// address allows 20. The floor of 1 matters because a request costs a whole token, which a smaller
// bucket could not hold.
Server::Server(Board& board, Database& db, Verifiers& verifiers, ServerConfig config,
               std::function<std::int64_t()> clock)
    : board_(board),
      db_(db),
      verifiers_(verifiers),
      config_(config),
      clock_(std::move(clock)),
      perKey_(config.keyPerMinute, std::max(1.0, config.keyPerMinute / 2)),
      perAddress_(config.addressPerMinute, std::max(1.0, config.addressPerMinute / 6)),
      http_(std::make_unique<httplib::Server>()),
      counts_(std::make_unique<Counts>()) {
  // Copied so that the factory, which httplib calls when it starts to serve, holds its own value;
  // httplib owns the pool it returns.
  const int threads = config_.threads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http_->set_payload_max_length(config_.maxRunBytes);
  http_->set_read_timeout(config_.readTimeoutSeconds, 0);
  http_->set_write_timeout(config_.readTimeoutSeconds, 0);
  http_->set_keep_alive_timeout(5);
  routes();
}

Server::~Server() = default;

int Server::bind(const std::string& host, int port) {
  // httplib listens with a backlog of 5, and a client whose connection finds it full waits a
  // second for its SYN to be sent again: the socket's backlog is raised once it is bound.
  int socket = -1;
  // This callback is where the descriptor can be picked up for the listen() below. It replaces
  // httplib's default options, so SO_REUSEADDR is set here; it lets a restarted board bind while
  // old connections linger.
  http_->set_socket_options([&socket](int fd) {
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    socket = fd;
  });
  int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound >= 0 && socket >= 0) ::listen(socket, SOMAXCONN);
  return bound;
}

void Server::serve() { http_->listen_after_bind(); }
void Server::stop() { http_->stop(); }

// The handlers outlive this call, so they copy the local lambdas player and checkedName instead of
// referring to them.
void Server::routes() {
  using httplib::Request, httplib::Response;
  using Handling = httplib::Server::HandlerResponse;

  http_->set_pre_routing_handler([this](const Request& req, Response& res) {
    // Runs before routing, so unknown paths, /metrics and /v1/health cost a token too. wait()
    // gives 0 for a request that may pass and, as it rounds up, at least 1 otherwise, so a nonzero
    // value serves as Retry-After.
    if (std::int64_t wait = perAddress_.wait("a:" + clientAddress(req), steadySeconds())) {
      ++counts_->limited;
      tooMany(res, wait);
      return Handling::Handled;
    }
    return Handling::Unhandled;
  });
  // Errors httplib answers itself (413, 404 for no route, 400 for a broken request) get a JSON body.
  http_->set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) -> Handling {
    // A body is already there when a handler called error() itself; replacing it would lose the
    // specific reason.
    if (!res.body.empty()) return Handling::Unhandled;
    std::string why = res.status == 413
                          ? "the body is larger than this board takes (a run file goes as application/octet-stream)"
                      : res.status == 404 ? "no such thing here"
                                          : "the request was refused (HTTP " + std::to_string(res.status) + ")";
    error(res, res.status, why);
    return Handling::Handled;
  }));
  http_->set_exception_handler([](const Request&, Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(std::move(ep));
    } catch (const DatabaseError& e) {
      // DatabaseError is also a std::exception, so it has to be caught first. The client gets a
      // fixed text, without the database's own message.
      error(res, 503, "the board's database is unavailable; try again later");
    } catch (const std::exception& e) {
      error(res, 500, "internal error");
    }
  });
  http_->set_logger([this](const Request&, const Response& res) {
    std::lock_guard lock(counts_->mutex);
    ++counts_->byStatus[res.status];
  });

  // The player behind a request: the hash of its key, or an answer of 401 / 429 already made.
  auto player = [this](const Request& req, Response& res, bool limited) -> std::optional<std::string> {
    auto key = bearerKey(req.get_header_value("Authorization"));
    if (!key) {
      error(res, 401, "an Authorization: Bearer header with a 64-digit lowercase hex key is required");
      return std::nullopt;
    }
    std::string hash = sha256Hex(*key);
    // Reading a board passes false: there the key only selects whose places to show, and the
    // address has already paid.
    if (limited) {
      if (std::int64_t wait = perKey_.wait("k:" + hash, steadySeconds())) {
        ++counts_->limited;
        tooMany(res, wait);
        return std::nullopt;
      }
    }
    return hash;
  };
  auto checkedName = [](const std::string& name, Response& res) {
    std::string fault = playerNameProblem(name);
    if (!fault.empty()) error(res, 400, fault);
    return fault.empty();
  };

  http_->Post("/v1/runs", [=, this](const Request& req, Response& res) {
    // The key is charged before the name and body are checked, so refused submissions use up its
    // allowance too.
    auto hash = player(req, res, true);
    if (!hash) return;
    if (!req.has_header("X-Lumora-Name")) return error(res, 400, "an X-Lumora-Name header is required");
    auto name = percentDecoded(req.get_header_value("X-Lumora-Name"));
    if (!name) return error(res, 400, "X-Lumora-Name is not percent-encoded UTF-8");
    if (!checkedName(*name, res)) return;
    if (req.body.empty()) return error(res, 400, "the body must be a run file");
    Board::Submitted s = board_.submit(*hash, *name, req.body, clock_());
    // Only a new run gives the verifiers work and is answered 202. The same bytes again get 200
    // and the same id, so a client that lost the reply can simply repeat the request.
    if (s.isNew) {
      ++counts_->submitted;
      verifiers_.wake();
    }
    answer(res, s.isNew ? 202 : 200, {{"id", s.id}, {"status", s.status}});
  });

  http_->Get("/v1/runs/([0-9a-f]{64})", [this](const Request& req, Response& res) {
    auto status = board_.runStatus(req.matches[1], clock_());
    if (!status) return error(res, 404, "no run with this id");
    answer(res, 200, *status);
  });

  http_->Get("/v1/runs/([0-9a-f]{64})/file", [this](const Request& req, Response& res) {
    auto bytes = board_.runFile(req.matches[1]);
    if (!bytes) return error(res, 404, "no verified run with this id");
    // Named by its own hash: these bytes never change.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_content(*bytes, "application/octet-stream");
  });

  http_->Get("/v1/boards/([a-z]+)/([0-9]+)", [this, player](const Request& req, Response& res) {
    const Track* track = trackNamed(req.matches[1]);
    if (!track) return error(res, 404, "no such track: countryside or city");
    const std::string levelText = req.matches[2];
    // Anything longer than one digit becomes 0 and fails the range check: "3" gives 3, while "03"
    // and "12" give 0. No long number can overflow.
    int level = levelText.size() == 1 ? levelText[0] - '0' : 0;
    if (level < 1 || level > kLevels) return error(res, 404, "no such speed level: 1 to 4");
    std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
    if (period != "all" && period != "week" && period != "day") {
      return error(res, 400, "period is all, week or day");
    }
    int limit = 10;
    if (req.has_param("limit")) {
      const std::string text = req.get_param_value("limit");
      // At most three digits reach stoi, so it cannot throw. An empty text, "-5" and "0010" become
      // 0 and are refused, not replaced by the default of 10.
      limit = text.size() <= 3 && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                  ? std::stoi(text)
                  : 0;
      if (limit < 1 || limit > 100) return error(res, 400, "limit is 1 to 100");
    }
    std::optional<std::string> hash;
    // A header that is present but malformed ends in 401 and does not fall back to the public
    // board.
    if (req.has_header("Authorization")) {
      hash = player(req, res, false);
      if (!hash) return;
    }
    // The same for every reader without a key: a proxy may keep it a few seconds.
    res.set_header("Cache-Control", hash ? "private, no-cache" : "public, max-age=5");
    answer(res, 200, board_.board(*track, level, period, limit, hash, clock_()));
  });

  http_->Put("/v1/players/me", [=, this](const Request& req, Response& res) {
    auto hash = player(req, res, true);
    if (!hash) return;
    // The false turns exceptions off: broken JSON yields a discarded value, which is not an
    // object, so it ends in the 400 below and not in the 500 handler.
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
      return error(res, 400, "the body must be {\"name\": \"...\"}");
    }
    std::string name = body["name"];
    if (!checkedName(name, res)) return;
    board_.rename(*hash, name, clock_());
    answer(res, 200, {{"name", name}});
  });

  http_->Get("/v1/health", [this](const Request&, Response& res) {
    answer(res, 200, {{"status", "ok"}, {"database", db_.kind()}, {"waiting", board_.waiting()}});
  });

  http_->Get("/metrics",
             [this](const Request&, Response& res) { res.set_content(metrics(), "text/plain; version=0.0.4"); });

  http_->Get("/", [this](const Request&, Response& res) { res.set_content(page(), "text/html; charset=utf-8"); });
}

// Prometheus text format. The counters belong to this process and start again with it, while the
// waiting gauge is read from the shared database, so summing it over several processes would count
// the same runs repeatedly.
std::string Server::metrics() {
  const VerifierCounts& v = verifiers_.counts();
  std::ostringstream m;
  auto counter = [&](const char* name, const char* help, auto value) {
    m << "# HELP " << name << " " << help << "\n# TYPE " << name << " counter\n" << name << " " << value << "\n";
  };
  counter("lumora_board_runs_submitted_total", "New runs accepted by this process.", counts_->submitted.load());
  counter("lumora_board_runs_verified_total", "Runs this process verified.", v.verified.load());
  counter("lumora_board_runs_refused_total", "Runs this process refused.", v.refused.load());
  counter("lumora_board_leases_lost_total", "Runs another process settled while this one verified them.",
          v.lostLeases.load());
  counter("lumora_board_verifier_errors_total", "Database failures met by the verifiers.", v.errors.load());
  counter("lumora_board_verify_cpu_seconds_total", "CPU time spent verifying.",
          static_cast<double>(v.cpuMicros.load()) / 1e6);
  counter("lumora_board_rate_limited_total", "Requests answered 429.", counts_->limited.load());
  m << "# HELP lumora_board_runs_waiting Runs waiting to be verified, in the whole database.\n"
    << "# TYPE lumora_board_runs_waiting gauge\nlumora_board_runs_waiting " << board_.waiting() << "\n";
  m << "# HELP lumora_board_http_responses_total Responses by status code.\n"
    << "# TYPE lumora_board_http_responses_total counter\n";
  // Taken after waiting() has returned, so a slow query does not hold up the logger, which needs
  // this mutex for each response it counts.
  std::lock_guard lock(counts_->mutex);
  for (auto [status, n] : counts_->byStatus) {
    m << "lumora_board_http_responses_total{code=\"" << status << "\"} " << n << "\n";
  }
  return m.str();
}

std::string Server::page() {
  const std::int64_t now = clock_();
  {
    // Made at most once a second, however many read it.
    std::lock_guard lock(counts_->mutex);
    // The lock ends with this block: building the page takes 2 * 4 = 8 board() calls, during which
    // the logger must be able to go on.
    if (counts_->pageAt == now) return counts_->page;
  }
  std::ostringstream h;
  h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
       "<title>Lumora board</title><style>"
       "body{font-family:sans-serif;margin:0 auto;max-width:40em;padding:0.5em;background:#0b1d33;color:#f4f7fb}"
       "h1{font-size:1.5em}h2{font-size:1.1em;margin:1.2em 0 0.3em}"
       "table{width:100%;border-collapse:collapse}td,th{padding:0.25em 0.4em;text-align:left}"
       "td.n,th.n{text-align:right}tr:nth-child(even){background:#15304f}"
       "td.name{overflow-wrap:anywhere}p.none{color:#9fb3c8}"
       "</style></head><body><h1>Lumora board</h1>"
       "<p>Every run here was played again by the board before it counted.</p>\n";
  for (const Track& track : kTracks) {
    for (int level = 1; level <= kLevels; ++level) {
      json b = board_.board(track, level, "all", 20, std::nullopt, now);
      h << "<section><h2>" << track.name << ", speed level " << level << "</h2>";
      if (b["top"].empty()) {
        h << "<p class=\"none\">No verified runs yet.</p>";
      } else {
        h << "<table><tr><th class=\"n\">#</th><th>Name</th><th class=\"n\">Score</th><th>Date</th></tr>";
        for (const json& e : b["top"]) {
          // The date is cut to its day: "2026-12-24T18:00:00Z" shows as "2026-12-24".
          h << "<tr><td class=\"n\">" << e["rank"].get<std::int64_t>() << "</td><td class=\"name\">"
            << htmlEscaped(e["name"].get<std::string>()) << "</td><td class=\"n\">"
            << scoreText(e["score"].get<double>()) << "</td><td>" << e["date"].get<std::string>().substr(0, 10)
            << "</td></tr>";
        }
        h << "</table>";
      }
      h << "</section>\n";
    }
  }
  h << "</body></html>\n";
  // page and pageAt change together, and the returned copy is made before the lock is released. If
  // a board() call threw above, the earlier page is still in place.
  std::lock_guard lock(counts_->mutex);
  counts_->page = h.str();
  counts_->pageAt = now;
  return counts_->page;
}

}  // namespace lumora::board
