/*
 * Keeps submitted runs and the leaderboards drawn from them in a SQL database, each operation in
 * one transaction. A run enters through submit as waiting, claim lends it to a verifier under a
 * lease, and settle marks it verified or refused. Only a verified run reaches the best table,
 * which holds one row per player for each track, level and period. runStatus and board read places
 * from that table, and both depend on rankOf and the listing query using the same order. migrate
 * has to run first, since the other methods expect its tables.
 */
#include "board/Board.h"

#include <cstdio>
#include <ctime>
#include <iterator>
#include <random>

#include "board/Identity.h"

namespace lumora::board {

namespace {

using nlohmann::json;

/// The schema, one migration a version; a new version is one more entry at the end, never an
/// edit of one already released. "{blob}" is the dialect's type for bytes.
const char* const kMigrations[][8] = {
    // 1: players, runs (the queue is the waiting ones) and each board's best run per player.
    {"CREATE TABLE players (key_hash TEXT PRIMARY KEY, name TEXT NOT NULL, created BIGINT NOT NULL,"
     " updated BIGINT NOT NULL)",
     "CREATE TABLE runs (id TEXT PRIMARY KEY, key_hash TEXT NOT NULL REFERENCES players (key_hash), body {blob},"
     " size BIGINT NOT NULL, submitted_at BIGINT NOT NULL, status TEXT NOT NULL, track TEXT, level INTEGER,"
     " score DOUBLE PRECISION, reason TEXT, settled_at BIGINT, lease TEXT, lease_until BIGINT,"
     " attempts INTEGER NOT NULL DEFAULT 0)",
     "CREATE INDEX runs_waiting ON runs (submitted_at) WHERE status = 'waiting'",
     "CREATE TABLE best (track TEXT NOT NULL, level INTEGER NOT NULL, period TEXT NOT NULL, start BIGINT NOT NULL,"
     " key_hash TEXT NOT NULL, run TEXT NOT NULL, score DOUBLE PRECISION NOT NULL, at BIGINT NOT NULL,"
     " PRIMARY KEY (track, level, period, start, key_hash))",
     "CREATE INDEX best_order ON best (track, level, period, start, score DESC, at, run)", nullptr},
};
// Equals the number of entries in kMigrations, so appending a migration raises the version by
// itself.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

std::int64_t toInt(const std::optional<std::string>& v) { return v ? std::stoll(*v) : 0; }
double toDouble(const std::optional<std::string>& v) { return v ? std::stod(*v) : 0; }

// Two 64-bit draws printed as 16 hex digits each make 32 characters, and buf has one more for the
// terminator. The generator is per thread, so callers need no lock.
std::string randomToken() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                static_cast<unsigned long long>(gen()));
  return buf;
}

// A period's start function maps a time to the first second of the span holding it. That value is
// part of the key in best, so a new day or week begins with an empty board and nothing has to be
// cleared. The all-time board has the fixed start 0.
struct Period {
  const char* name;
  std::int64_t (*start)(std::int64_t);
};
std::int64_t allTime(std::int64_t) { return 0; }
const Period kPeriods[] = {{"all", allTime}, {"week", weekStart}, {"day", dayStart}};

const Period* periodNamed(const std::string& name) {
  for (const Period& p : kPeriods) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// A board's order: the higher score first, then the earlier run, then the run id, so that every
// place is one player's.
constexpr const char* kBoardWhere = "track = $1 AND level = $2 AND period = $3 AND start = $4";

}  // namespace

const Track* trackOfScene(const std::string& scene) {
  for (const Track& t : kTracks) {
    if (scene == t.scene) return &t;
  }
  return nullptr;
}

const Track* trackNamed(const std::string& name) {
  for (const Track& t : kTracks) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

// C++'s % keeps the sign of a negative operand, so the remainder is shifted to be non-negative
// before it is taken off. For t = -1 it is 86399, giving -86400, the midnight before, rather than
// 0.
std::int64_t dayStart(std::int64_t t) { return t - ((t % 86400) + 86400) % 86400; }

// Weeks begin on Monday at 00:00 UTC. Day 0 gives (0 + 3) % 7 = 3 days since Monday, so its week
// starts at day -3; day 4 gives 0 and starts its own week.
std::int64_t weekStart(std::int64_t t) {
  std::int64_t day = dayStart(t) / 86400;
  std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
  return (day - sinceMonday) * 86400;
}

std::string isoTime(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Brings the schema up to kSchemaVersion. All steps and the version row commit together, so a
// failure part way leaves the old schema and its number. A database newer than this code is
// refused before any migration runs.
void Board::migrate() {
  const std::string blob = db_.kind() == "postgresql" ? "BYTEA" : "BLOB";
  // This lock belongs to the transaction and is released when it ends; the processes that waited
  // then read the updated version and find nothing left to do.
  db_.transaction([&](Sql& sql) {
    // Board processes starting together migrate one at a time.
    if (db_.kind() == "postgresql") sql.query("SELECT pg_advisory_xact_lock(7231225)");
    sql.query("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    Rows rows = sql.query("SELECT version FROM schema_version");
    int version = rows.empty() ? 0 : static_cast<int>(toInt(rows[0][0]));
    if (version > kSchemaVersion) {
      throw DatabaseError{"the database's schema is version " + std::to_string(version) + ", newer than this board's " +
                          std::to_string(kSchemaVersion) + ": run the newer board"};
    }
    // Entry v leads from version v to v + 1, so an empty database, at version 0, begins with entry
    // 0. The inner loop stops at the first nullptr, so each entry needs at least one of its 8
    // slots free.
    for (int v = version; v < kSchemaVersion; ++v) {
      for (const char* const* s = kMigrations[v]; *s; ++s) {
        std::string statement = *s;
        auto at = statement.find("{blob}");
        if (at != std::string::npos) statement.replace(at, 6, blob);
        sql.query(statement);
      }
    }
    if (rows.empty()) {
      sql.query("INSERT INTO schema_version (version) VALUES ($1)", {std::int64_t{kSchemaVersion}});
    } else if (version != kSchemaVersion) {
      sql.query("UPDATE schema_version SET version = $1", {std::int64_t{kSchemaVersion}});
    }
  });
}

// The run's id is the SHA-256 of its bytes, so sending the same file again finds the first row
// instead of queueing it twice. The run then stays with the key that first sent it, and the caller
// gets its present status. The name is updated either way.
Board::Submitted Board::submit(const std::string& keyHash, const std::string& name, const std::string& body,
                               std::int64_t now) {
  Submitted s{sha256Hex(body), "waiting", false};
  db_.transaction([&](Sql& sql) {
    // The player goes in first because runs.key_hash references players.
    sql.query(
        "INSERT INTO players (key_hash, name, created, updated) VALUES ($1, $2, $3, $3)"
        " ON CONFLICT (key_hash) DO UPDATE SET name = excluded.name, updated = excluded.updated",
        {keyHash, name, now});
    Rows made = sql.query(
        "INSERT INTO runs (id, key_hash, body, size, submitted_at, status) VALUES ($1, $2, $3, $4, $5, 'waiting')"
        " ON CONFLICT (id) DO NOTHING RETURNING id",
        {s.id, keyHash, Blob{body}, static_cast<std::int64_t>(body.size()), now});
    // With DO NOTHING, RETURNING yields a row only if one was inserted, so an empty result means
    // the id was already there.
    s.isNew = !made.empty();
    if (!s.isNew) s.status = *sql.query("SELECT status FROM runs WHERE id = $1", {s.id}).at(0).at(0);
  });
  return s;
}

// Also creates the player when the key is new, so a name can be set before any run is submitted.
// On an existing player, created stays as it was.
void Board::rename(const std::string& keyHash, const std::string& name, std::int64_t now) {
  db_.transaction([&](Sql& sql) {
    sql.query(
        "INSERT INTO players (key_hash, name, created, updated) VALUES ($1, $2, $3, $3)"
        " ON CONFLICT (key_hash) DO UPDATE SET name = excluded.name, updated = excluded.updated",
        {keyHash, name, now});
  });
}

std::optional<Board::Place> Board::placeOf(Sql& sql, const std::string& track, int level, const std::string& period,
                                           std::int64_t start, const std::string& keyHash) {
  Rows rows = sql.query(std::string("SELECT score, at, run FROM best WHERE ") + kBoardWhere + " AND key_hash = $5",
                        {track, std::int64_t{level}, period, start, keyHash});
  if (rows.empty()) return std::nullopt;
  return Place{toDouble(rows[0][0]), toInt(rows[0][1]), *rows[0][2]};
}

// Counts the rows that come before p and adds one, so the first place is 1. The comparison must
// mirror the ORDER BY in board: with equal scores the earlier time wins, and with equal times the
// smaller run id.
std::int64_t Board::rankOf(Sql& sql, const std::string& track, int level, const std::string& period, std::int64_t start,
                           const Place& p) {
  Rows rows = sql.query(std::string("SELECT COUNT(*) FROM best WHERE ") + kBoardWhere +
                            " AND (score > $5 OR (score = $5 AND (at < $6 OR (at = $6 AND run < $7))))",
                        {track, std::int64_t{level}, period, start, p.score, p.at, p.run});
  return toInt(rows[0][0]) + 1;
}

std::int64_t Board::players(Sql& sql, const std::string& track, int level, const std::string& period,
                            std::int64_t start) {
  return toInt(sql.query(std::string("SELECT COUNT(*) FROM best WHERE ") + kBoardWhere,
                         {track, std::int64_t{level}, period, start})[0][0]);
}

// An unknown id gives nullopt. The ranks are those of the player's best run on the periods that
// hold now, which need not be this run.
std::optional<json> Board::runStatus(const std::string& id, std::int64_t now) {
  std::optional<json> answer;
  db_.transaction([&](Sql& sql) {
    Rows rows = sql.query("SELECT status, track, level, score, reason, key_hash FROM runs WHERE id = $1", {id});
    if (rows.empty()) return;
    const Row& r = rows[0];
    json j{{"id", id}, {"status", *r[0]}};
    if (r[1]) j["track"] = *r[1];
    if (r[2]) j["level"] = toInt(r[2]);
    if (r[3]) j["score"] = toDouble(r[3]);
    if (*r[0] == "refused") j["reason"] = r[4].value_or("");
    if (*r[0] == "verified") {
      json rank = json::object(), of = json::object();
      int level = static_cast<int>(toInt(r[2]));
      for (const Period& p : kPeriods) {
        std::int64_t start = p.start(now);
        // No place is normal here: a run verified for last week leaves its player without a row in
        // this week's board, and the rank is null.
        auto place = placeOf(sql, *r[1], level, p.name, start, *r[5]);
        rank[p.name] = place ? json(rankOf(sql, *r[1], level, p.name, start, *place)) : json(nullptr);
        of[p.name] = players(sql, *r[1], level, p.name, start);
      }
      j["rank"] = rank;
      j["of"] = of;
    }
    answer = std::move(j);
  });
  return answer;
}

// Bytes are handed out for verified runs alone; a waiting or unknown id gives nullopt, as does a
// refused one, whose body settle has dropped.
std::optional<std::string> Board::runFile(const std::string& id) {
  std::optional<std::string> bytes;
  db_.transaction([&](Sql& sql) {
    Rows rows = sql.query("SELECT body FROM runs WHERE id = $1 AND status = 'verified'", {id});
    if (!rows.empty() && rows[0][0]) bytes = *rows[0][0];
  });
  return bytes;
}

// Gives the top entries and, when a key is passed, the rows around that player. An unknown period
// throws before the database is touched. A player without a place gets an empty "around", while
// without a key the field is absent.
json Board::board(const Track& track, int level, const std::string& periodName, int limit,
                  const std::optional<std::string>& keyHash, std::int64_t now) {
  const Period* period = periodNamed(periodName);
  if (!period) throw std::invalid_argument("period is all, week or day");
  std::int64_t start = period->start(now);
  json answer{{"track", track.name}, {"level", level}, {"period", period->name}};
  auto entries = [&](Sql& sql, std::int64_t offset, std::int64_t count) {
    Rows rows = sql.query(
        std::string("SELECT b.run, p.name, b.score, b.at FROM best b JOIN players p ON p.key_hash = b.key_hash"
                    " WHERE b.track = $1 AND b.level = $2 AND b.period = $3 AND b.start = $4"
                    " ORDER BY b.score DESC, b.at, b.run LIMIT $5 OFFSET $6"),
        {std::string(track.name), std::int64_t{level}, std::string(period->name), start, count, offset});
    json list = json::array();
    // Ranks are counted on from the offset instead of queried, which holds because the ORDER BY
    // leaves no ties.
    std::int64_t rank = offset;
    for (const Row& r : rows) {
      list.push_back({{"rank", ++rank},
                      {"name", *r[1]},
                      {"score", toDouble(r[2])},
                      {"date", isoTime(toInt(r[3]))},
                      {"run", *r[0]}});
    }
    return list;
  };
  db_.transaction([&](Sql& sql) {
    answer["players"] = players(sql, track.name, level, period->name, start);
    answer["top"] = entries(sql, 0, limit);
    if (keyHash) {
      auto place = placeOf(sql, track.name, level, period->name, start, *keyHash);
      if (!place) {
        answer["around"] = json::array();
      } else {
        std::int64_t rank = rankOf(sql, track.name, level, period->name, start, *place);
        // Two neighbours on each side, cut off at the top: rank 10 gives offset 7 and count 5, so
        // ranks 8 to 12; rank 2 gives offset 0 and count 4, so ranks 1 to 4.
        std::int64_t from = rank > 3 ? rank - 3 : 0;
        answer["around"] = entries(sql, from, rank + 2 - from);
      }
    }
  });
  return answer;
}

// Includes runs now under a lease, since their status stays waiting until they are settled.
std::int64_t Board::waiting() {
  std::int64_t n = 0;
  db_.transaction([&](Sql& sql) { n = toInt(sql.query("SELECT COUNT(*) FROM runs WHERE status = 'waiting'")[0][0]); });
  return n;
}

// Takes the run that was submitted first among those without a live lease. Its status does not
// change, so if the verifier never settles it, the run can be claimed again once lease_until has
// passed. nullopt means there is nothing to take.
std::optional<Claimed> Board::claim(std::int64_t now, std::int64_t leaseSeconds) {
  std::optional<Claimed> taken;
  db_.transaction([&](Sql& sql) {
    Rows rows = sql.query(
        "SELECT id FROM runs WHERE status = 'waiting' AND (lease_until IS NULL OR lease_until < $1)"
        " ORDER BY submitted_at LIMIT 1" +
            db_.skipLocked(),
        {now});
    if (rows.empty()) return;
    // A fresh token for each claim is what lets settle tell this holder from an earlier one whose
    // lease ran out.
    Claimed c{*rows[0][0], randomToken(), "", 0};
    // attempts is raised in the same statement and returned, so the count includes this claim.
    Rows leased = sql.query(
        "UPDATE runs SET lease = $2, lease_until = $3, attempts = attempts + 1 WHERE id = $1 RETURNING body, attempts",
        {c.id, c.lease, now + leaseSeconds});
    c.body = leased.at(0).at(0).value_or("");
    c.attempts = static_cast<int>(toInt(leased[0][1]));
    taken = std::move(c);
  });
  return taken;
}

// Returns true only if this claim's result was recorded. The token decides, not the clock: a late
// verifier still succeeds as long as nobody else has claimed the run. Clearing the lease and
// leaving the waiting status make a second call with the same claim return false.
bool Board::settle(const Claimed& run, const Outcome& o, std::int64_t now) {
  bool settled = false;
  db_.transaction([&](Sql& sql) {
    // The order of the pushes must match $1 to $8 in the statement below. A score is stored only
    // for a verified run and a reason only for a refused one; level 0 is stored as NULL, which
    // toInt reads back as 0.
    std::vector<Value> params{run.id, run.lease, std::string(o.verified ? "verified" : "refused")};
    params.push_back(o.track.empty() ? Value{nullptr} : Value{o.track});
    params.push_back(o.level ? Value{std::int64_t{o.level}} : Value{nullptr});
    params.push_back(o.verified ? Value{o.score} : Value{nullptr});
    params.push_back(o.verified ? Value{nullptr} : Value{o.reason});
    params.push_back(now);
    Rows rows = sql.query(
        "UPDATE runs SET status = $3, track = $4, level = $5, score = $6, reason = $7, settled_at = $8, lease = NULL,"
        " lease_until = NULL, body = CASE WHEN $3 = 'verified' THEN body ELSE NULL END"
        " WHERE id = $1 AND lease = $2 AND status = 'waiting' RETURNING key_hash, submitted_at",
        params);
    if (rows.empty()) return;  // the lease ran out and another verifier has the run
    settled = true;
    if (!o.verified) return;
    // The time of submission picks the boards, not the time of settling: a run sent late on Sunday
    // and verified on Monday counts for the week that has just ended.
    std::int64_t at = toInt(rows[0][1]);
    for (const Period& p : kPeriods) {
      // One row per player and board, replaced only by a higher score or by the same score
      // submitted earlier. Runs may therefore be settled in any order: an older run with an equal
      // score still takes the row.
      sql.query(
          "INSERT INTO best (track, level, period, start, key_hash, run, score, at)"
          " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"
          " ON CONFLICT (track, level, period, start, key_hash) DO UPDATE SET run = excluded.run,"
          " score = excluded.score, at = excluded.at WHERE excluded.score > best.score"
          " OR (excluded.score = best.score AND excluded.at < best.at)",
          {o.track, std::int64_t{o.level}, std::string(p.name), p.start(at), *rows[0][0], run.id, o.score, at});
    }
  });
  return settled;
}

}  // namespace lumora::board
