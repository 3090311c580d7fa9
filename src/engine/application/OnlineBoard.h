#pragma once
// The online board as the game reaches it: whether the player has opted in, under which name and
// at which address, how the runs handed to the board are doing, the board's pages and the runs
// on them to race. The game only asks and reads here; the network lives behind it, on a thread of
// its own (src/online), so no call waits on the board. A world without a board (headless runs,
// verify, tests) has this class itself, which is always off and sends nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

class OnlineBoard {
 public:
  virtual ~OnlineBoard() = default;

  struct Settings {
    bool on = false;      ///< the player opted in
    std::string name;     ///< the name on the board, "" before opting in
    std::string address;  ///< "http://127.0.0.1:8080", "" while none is set
  };
  virtual Settings settings() const { return {}; }
  /// Opts in as `name` at `address` (making the player's key the first time). Returns "" when
  /// done, else what is wrong, for the player to read ("The name may have 1 to 20 characters").
  virtual std::string optIn(const std::string& name, const std::string& address);
  /// Stops all traffic with the board; the key and the runs waiting stay for opting in again.
  virtual void optOut() {}
  /// A name to offer when the player would rather not type one.
  virtual std::string suggestedName() const { return "Snowy Driver"; }

  /// How a run handed to the board is doing.
  struct RunState {
    enum class Kind { Offline, Sent, Ranked, Refused } kind = Kind::Sent;
    int weekRank = 0, weekPlayers = 0;  ///< when Ranked
    std::string reason;                 ///< when Refused
  };
  /// How many runs were handed to the board so far in this launch.
  virtual std::uint64_t runsHanded() const { return 0; }
  /// The latest run of `scene` and `level` handed after the first `handed` runs, if any.
  virtual std::optional<RunState> runAfter(std::uint64_t handed, const std::string& scene, int level) const;

  struct Entry {
    int rank = 0;
    std::string name;
    float score = 0;
    std::string run;    ///< the run's id, for race()
    bool mine = false;  ///< one of this player's runs
  };
  struct Page {
    int players = 0;
    std::vector<Entry> top;
    std::optional<Entry> mine;  ///< the player's own place, when the player is on it
  };
  struct Pages {
    enum class State { Asking, Ready, Failed } state = State::Failed;
    std::string error;   ///< when Failed, for the player: English, translated where it is shown
    std::string detail;  ///< what "{detail}" in `error` stands for: the board's or the system's words
    Page week, all;
  };
  /// Asks for the week's and all time's top 10 of `scene` and `level`; pages() has them.
  virtual void askPages(const std::string& scene, int level);
  virtual Pages pages() const;

  /// Fetches the listed run `run` of `scene` and `level`, checks it as an imported run is
  /// checked, and makes it the ghost of that track and level; raceState() says how it went.
  virtual void race(const std::string& run, const std::string& scene, int level);
  struct Race {
    enum class State { None, Fetching, Ready, Failed } state = State::None;
    std::string message;  ///< for the player: English, translated where it is shown
    std::string detail;   ///< what "{detail}" in `message` stands for: the board's or the system's words
  };
  virtual Race raceState() const { return {}; }
};

}  // namespace lumora
