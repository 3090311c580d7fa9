// The board's trials (docs/board.md, "Trials"), on loopback only, each bounded in count and time.
//
//   board_trials load [--database sqlite|postgresql] [--runs N] [--workers W] [--reads N]
//     N distinct runs the game made, submitted by 8 clients at once to a fresh board with W
//     verifier threads: submit latency, runs and game seconds verified per second per core;
//     then reads of boards paced at 200 a second over 8 connections while N more runs come at
//     20 a second and are verified: the latency of both.
//   board_trials faults [--runs N] [--seconds S]
//     two boards on one PostgreSQL; one is killed with SIGKILL every 2 seconds and started
//     again, PostgreSQL is restarted once, while a client submits N runs and sends each again
//     until acknowledged. At the end every acknowledged run must be verified exactly once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "board/Database.h"
#include "board/Identity.h"
#include "replay/RunFile.h"
#include "support/BoardServer.h"

namespace {

using namespace lumora;
using namespace lumora::test;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

/// `count` distinct runs (each seed a game of its own), on both tracks, made 8 at a time.
std::vector<std::string> makeRuns(int count) {
  std::vector<std::string> runs(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  std::vector<std::thread> makers;
  for (int t = 0; t < 8; ++t) {
    makers.emplace_back([&] {
      for (int i; (i = next++) < count;) {
        const bool city = i % 2 == 1;
        runs[static_cast<std::size_t>(i)] =
            playedRun({"--autopilot", "--reaction", "0.9", "--seed", std::to_string(100 + i), "--seconds", "40",
                       "--scene", city ? "LumoraScene2" : "LumoraScene"},
                      city ? "LumoraScene2-2.run" : "LumoraScene-2.run");
      }
    });
  }
  for (auto& m : makers) m.join();
  return runs;
}

/// The game seconds a run holds: every headless frame is 1/60 s.
double gameSeconds(const std::string& run) {
  std::istringstream in(run);
  return readRunEnd(in).frames / 60.0;
}

struct Args {
  std::string database = "sqlite";
  int runs = 200, workers = 2, reads = 2000;
  double seconds = 120;
};

Args parse(int argc, char** argv) {
  Args a;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string o = argv[i], v = argv[i + 1];
    if (o == "--database")
      a.database = v;
    else if (o == "--runs")
      a.runs = std::clamp(std::stoi(v), 1, 5000);
    else if (o == "--workers")
      a.workers = std::clamp(std::stoi(v), 1, 64);
    else if (o == "--reads")
      a.reads = std::clamp(std::stoi(v), 1, 100000);
    else if (o == "--seconds")
      a.seconds = std::clamp(std::stod(v), 1.0, 600.0);
  }
  return a;
}

/// Submits `run` as player `who` until it is acknowledged (202 or 200), at most `tries` times;
/// the seconds the acknowledged attempt took, or -1.
double submitUntilAcknowledged(httplib::Client& c, int who, const std::string& run, int tries) {
  for (int i = 0; i < tries; ++i) {
    auto t = Clock::now();
    auto res = c.Post("/v1/runs", player(who, "p" + std::to_string(who)), run, "application/octet-stream");
    if (res && (res->status == 202 || res->status == 200)) return since(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

std::int64_t waitingOn(httplib::Client& c) {
  auto res = c.Get("/v1/health");
  return res && res->status == 200 ? json::parse(res->body)["waiting"].get<std::int64_t>() : -1;
}

double metric(httplib::Client& c, const std::string& name) {
  auto res = c.Get("/metrics");
  if (!res) return 0;
  auto at = res->body.find("\n" + name + " ");
  return at == std::string::npos ? 0 : std::stod(res->body.substr(at + name.size() + 2));
}

int load(const Args& a) {
  std::printf("making %d runs...\n", 2 * a.runs);
  auto runs = makeRuns(2 * a.runs);  // the first half in a burst, the second among the reads
  double game = 0;
  for (int i = 0; i < a.runs; ++i) game += gameSeconds(runs[static_cast<std::size_t>(i)]);
  Backend backend(a.database);
  BoardProcess board(backend.url(), {"--workers", std::to_string(a.workers), "--key-rate", "0", "--address-rate", "0"});

  // Submits from 8 clients at once, each run a player of its own; verifying starts at once.
  std::vector<double> submits;
  std::mutex m;
  std::atomic<int> next{0};
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&] {
      auto c = board.client();
      for (int i; (i = next++) < a.runs;) {
        double s = submitUntilAcknowledged(*c, i + 1, runs[static_cast<std::size_t>(i)], 1);
        std::lock_guard lock(m);
        submits.push_back(s);
      }
    });
  }
  for (auto& c : clients) c.join();
  auto c = board.client();
  while (waitingOn(*c) != 0 && since(start) < a.seconds) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double wall = since(start);
  const double cpu = metric(*c, "lumora_board_verify_cpu_seconds_total");
  const double verified = metric(*c, "lumora_board_runs_verified_total");

  // Board reads at 200 a second: 8 connections, each a request every 40 ms; meanwhile new runs
  // come at 20 a second, and are verified.
  std::vector<double> reads, pacedSubmits;
  next = 0;
  std::vector<std::thread> readers;
  const int paced = std::min(a.runs, a.reads / 10);
  readers.emplace_back([&] {
    auto sc = board.client();
    auto due = Clock::now();
    for (int i = 0; i < paced; ++i) {
      due += std::chrono::milliseconds(50);
      std::this_thread::sleep_until(due);
      double s = submitUntilAcknowledged(*sc, a.runs + i + 1, runs[static_cast<std::size_t>(a.runs + i)], 1);
      std::lock_guard lock(m);
      pacedSubmits.push_back(s);
    }
  });
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      auto rc = board.client();
      std::mt19937 gen(static_cast<unsigned>(t));
      const char* periods[] = {"all", "week", "day"};
      auto due = Clock::now();
      for (int i; (i = next++) < a.reads;) {
        due += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(due);
        std::string path = std::string("/v1/boards/") + (gen() % 2 ? "city" : "countryside") + "/" +
                           std::to_string(1 + gen() % 4) + "?period=" + periods[gen() % 3] + "&limit=20";
        httplib::Headers h;
        if (gen() % 2) h = player(static_cast<int>(1 + gen() % static_cast<unsigned>(a.runs)));
        auto t0 = Clock::now();
        auto res = rc->Get(path, h);
        double s = since(t0);
        if (!res || res->status != 200) s = -1;
        std::lock_guard lock(m);
        reads.push_back(s);
      }
    });
  }
  for (auto& r : readers) r.join();

  auto failed = [](const std::vector<double>& v) { return std::count(v.begin(), v.end(), -1.0); };
  std::printf("database %s, %d runs (%.0f game seconds), %d verifier threads\n", a.database.c_str(), a.runs, game,
              a.workers);
  std::printf("submits: p50 %.2f ms, p99 %.2f ms, %ld failed\n", percentile(submits, 0.5) * 1e3,
              percentile(submits, 0.99) * 1e3, failed(submits));
  std::printf("verified %.0f of %d in %.2f s: %.1f runs/s per verifier thread, %.0f game s per wall s per thread\n",
              verified, a.runs, wall, verified / wall / a.workers, game / wall / a.workers);
  std::printf("verifying CPU %.2f s: %.0f game s per CPU s, %.1f ms CPU a run\n", cpu, game / cpu,
              cpu / verified * 1e3);
  std::printf("board reads at 200/s: %zu, p50 %.2f ms, p99 %.2f ms, %ld failed\n", reads.size(),
              percentile(reads, 0.5) * 1e3, percentile(reads, 0.99) * 1e3, failed(reads));
  std::printf("meanwhile submits at 20/s: %zu, p50 %.2f ms, p99 %.2f ms, %ld failed; %.0f verified in all\n",
              pacedSubmits.size(), percentile(pacedSubmits, 0.5) * 1e3, percentile(pacedSubmits, 0.99) * 1e3,
              failed(pacedSubmits), metric(*c, "lumora_board_runs_verified_total"));
  return 0;
}

int faults(const Args& a) {
  if (!Postgres::whyNot().empty()) {
    std::printf("%s\n", Postgres::whyNot().c_str());
    return 1;
  }
  std::printf("making %d runs...\n", a.runs);
  auto runs = makeRuns(a.runs);
  Postgres postgres;
  const std::vector<std::string> opts{"--workers",  "1", "--cpu-limit",    "1", "--lease", "2",
                                      "--key-rate", "0", "--address-rate", "0"};
  BoardProcess steady(postgres.url(), opts);
  auto victim = std::make_unique<BoardProcess>(postgres.url(), opts);

  // The client sends to either board, taking the other when one does not answer.
  std::atomic<int> acknowledged{0}, unacknowledged{0};
  std::vector<bool> acked(runs.size());
  std::atomic<bool> done{false};
  std::atomic<int> victimPort{victim->port()};
  const auto start = Clock::now();
  std::thread client([&] {
    for (std::size_t i = 0; i < runs.size() && since(start) < a.seconds; ++i) {
      bool ok = false;
      for (int attempt = 0; attempt < 50 && !ok; ++attempt) {
        httplib::Client c("127.0.0.1", attempt % 2 ? steady.port() : victimPort.load());
        c.set_connection_timeout(1, 0);
        c.set_read_timeout(5, 0);
        ok = submitUntilAcknowledged(c, static_cast<int>(i) + 1, runs[i], 1) >= 0;
        if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      acked[i] = ok;
      ++(ok ? acknowledged : unacknowledged);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
  });

  int kills = 0;
  bool restarted = false;
  while (!done) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    victim->kill();
    ++kills;
    if (!restarted && kills == 3) {
      postgres.restart();
      restarted = true;
    }
    for (int tries = 0; tries < 20; ++tries) {
      try {
        victim = std::make_unique<BoardProcess>(postgres.url(), opts);
        victimPort = victim->port();
        break;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
  }
  client.join();
  auto c = steady.client();
  while (waitingOn(*c) != 0 && since(start) < a.seconds + 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // What the database says of every acknowledged run.
  auto db = board::openDatabase(postgres.url(), 1);
  int verified = 0, other = 0, takenOver = 0, badBoards = 0;
  std::int64_t rows = 0, waiting = 0;
  db->transaction([&](board::Sql& sql) {
    rows = std::stoll(*sql.query("SELECT COUNT(*) FROM runs")[0][0]);
    waiting = std::stoll(*sql.query("SELECT COUNT(*) FROM runs WHERE status = 'waiting'")[0][0]);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!acked[i]) continue;
      std::string id = board::sha256Hex(runs[i]);
      auto r = sql.query("SELECT status, attempts FROM runs WHERE id = $1", {id});
      if (r.empty() || *r[0][0] != "verified") {
        ++other;
        continue;
      }
      ++verified;
      if (std::stoi(*r[0][1]) > 1) ++takenOver;
      // Each player sent one run: exactly one place on each of its board's three periods.
      auto places = sql.query("SELECT COUNT(*) FROM best WHERE run = $1", {id});
      if (*places[0][0] != "3") ++badBoards;
    }
  });
  std::printf("%.1f s, %d kills, PostgreSQL restarted %s\n", since(start), kills, restarted ? "once" : "never");
  std::printf("acknowledged %d (not acknowledged %d); rows %lld, still waiting %lld\n", acknowledged.load(),
              unacknowledged.load(), static_cast<long long>(rows), static_cast<long long>(waiting));
  std::printf("verified exactly once: %d; lost or not verified: %d; places not exactly one per period: %d\n", verified,
              other, badBoards);
  std::printf("runs taken over from a killed verifier (more than one lease): %d\n", takenOver);
  return other == 0 && badBoards == 0 && verified == acknowledged ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  Args a = parse(argc, argv);
  if (what == "load") return load(a);
  if (what == "faults") return faults(a);
  std::fprintf(stderr, "usage: board_trials load|faults [options] (see the file's head)\n");
  return 2;
}
