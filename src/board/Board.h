#pragma once
// The board itself, on a Database: players and their names, submitted runs and their status, the
// queue of runs waiting to be verified, and the boards of each track and speed level for all
// time, the ISO week and the UTC day. The HTTP server and the verifier both call it; it holds no
// state of its own, so any number of board processes can share one database.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "board/Database.h"

namespace lumora::board {

/// A track's name in URLs and the scene its runs are played on.
struct Track {
  const char* name;
  const char* scene;
};
inline constexpr Track kTracks[] = {{"countryside", "LumoraScene"}, {"city", "LumoraScene2"}};
inline constexpr int kLevels = 4;

/// The track whose scene is `scene` or whose name is `name`; nullptr for none.
const Track* trackOfScene(const std::string& scene);
const Track* trackNamed(const std::string& name);

/// The start of the ISO week (Monday 00:00 UTC) and of the UTC day holding `t` (seconds since
/// 1970).
std::int64_t weekStart(std::int64_t t);
std::int64_t dayStart(std::int64_t t);
/// `t` as ISO 8601 UTC, "2026-12-24T18:00:00Z".
std::string isoTime(std::int64_t t);

/// What the verifier made of a run.
struct Outcome {
  bool verified = false;
  std::string track;   ///< a track's name, when the run is on one
  int level = 0;       ///< 1..4, when known
  double score = 0;    ///< as played again
  std::string reason;  ///< why it was refused
};

/// A waiting run taken from the queue, leased to one verifier until `leaseUntil`.
struct Claimed {
  std::string id;
  std::string lease;  ///< the lease's own token: only its holder may settle the run
  std::string body;
  int attempts = 0;  ///< how many leases the run has had, this one included
};

class Board {
 public:
  explicit Board(Database& db) : db_(db) {}

  /// Brings the schema up to this program's version; refuses a newer one.
  void migrate();

  struct Submitted {
    std::string id;
    std::string status;
    bool isNew = false;  ///< false: the same bytes were submitted before
  };
  /// Records the player's name and the run, waiting; a run submitted before is left as it is.
  Submitted submit(const std::string& keyHash, const std::string& name, const std::string& body, std::int64_t now);
  void rename(const std::string& keyHash, const std::string& name, std::int64_t now);

  /// GET /v1/runs/{id}'s answer; nullopt for an unknown run.
  std::optional<nlohmann::json> runStatus(const std::string& id, std::int64_t now);
  /// A verified run's bytes.
  std::optional<std::string> runFile(const std::string& id);
  /// GET /v1/boards/...'s answer; `keyHash` adds the places around that player.
  nlohmann::json board(const Track& track, int level, const std::string& period, int limit,
                       const std::optional<std::string>& keyHash, std::int64_t now);
  std::int64_t waiting();

  /// The oldest waiting run nobody holds a live lease on, leased for `leaseSeconds`.
  std::optional<Claimed> claim(std::int64_t now, std::int64_t leaseSeconds);
  /// Settles a claimed run with what its verifier found, and ranks it when verified: false when
  /// the lease was lost meanwhile (another verifier took the run over), and nothing changed.
  bool settle(const Claimed& run, const Outcome& outcome, std::int64_t now);

 private:
  struct Place {
    double score;
    std::int64_t at;
    std::string run;
  };
  std::optional<Place> placeOf(Sql& sql, const std::string& track, int level, const std::string& period,
                               std::int64_t start, const std::string& keyHash);
  std::int64_t rankOf(Sql& sql, const std::string& track, int level, const std::string& period, std::int64_t start,
                      const Place& p);
  std::int64_t players(Sql& sql, const std::string& track, int level, const std::string& period, std::int64_t start);

  Database& db_;
};

}  // namespace lumora::board
