#pragma once
// The game's link to the online board: the OnlineBoard the world hands to the game, with a
// thread of its own that does all the talking, so a frame never waits on the network. Runs kept
// as a new best are handed to it (handKeptRun, from the keeper's thread) once the player has
// opted in; they wait in the data folder (BoardFiles) until the board takes them, through
// restarts and offline spells, and each goes once, known by its hash (a resend after a lost
// answer is harmless: the board answers with what it has). While runs wait for the board, it is
// asked again after a growing pause (1 s doubling to 30 s); a new run, a new address or opting
// in asks at once. The pages the player opens and the runs the player races are fetched on
// demand. Turned off, the link asks the board nothing at all.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "engine/application/OnlineBoard.h"
#include "online/BoardFiles.h"

namespace lumora {

class BoardLink : public OnlineBoard {
 public:
  /// Checks a downloaded run file as `lumora runs import` does: "" when it plays as it claims,
  /// else why not.
  using Verifier = std::function<std::string(const std::filesystem::path& file)>;

  /// The link for the data folder `dataDir`; `ghosts` is where a raced run goes (the runs folder's
  /// raced/), `verify` checks a run before it is raced. `address` (from --board) replaces the
  /// saved address when given.
  BoardLink(const std::filesystem::path& dataDir, std::filesystem::path ghosts, Verifier verify,
            std::optional<std::string> address = std::nullopt);
  /// Stops the thread; a request under way ends within its time limit.
  ~BoardLink() override;
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;

  /// A run just kept as the best of its track and level, in `file`: handed to the board when the
  /// player has opted in, else nothing. Any thread but the frame's (the keeper's).
  void handKeptRun(const std::filesystem::path& file, const std::string& scene, int level, float score);
  /// "Erase data": forgets the key, the name, the address and every run waiting.
  void eraseAll();

  // OnlineBoard
  Settings settings() const override;
  std::string optIn(const std::string& name, const std::string& address) override;
  void optOut() override;
  std::string suggestedName() const override;
  std::uint64_t runsHanded() const override;
  std::optional<RunState> runAfter(std::uint64_t handed, const std::string& scene, int level) const override;
  void askPages(const std::string& scene, int level) override;
  Pages pages() const override;
  void race(const std::string& run, const std::string& scene, int level) override;
  Race raceState() const override;

  /// The pause before asking an unanswering board again, after `failures` failures in a row.
  static std::chrono::milliseconds retryPause(int failures);

 private:
  void loop();
  static void guarded(const std::function<void()>& work);
  /// Sends the runs waiting, then asks after the sent ones; false when the board did not answer.
  bool sendAndAsk(const BoardSettings& s, const std::string& key);
  bool askAfter(const BoardSettings& s, BoardRunRecord& r);
  void fetchPages(const BoardSettings& s, const std::string& scene, int level);
  void fetchRace(const BoardSettings& s, const std::string& run, const std::string& scene, int level);
  void setRecord(const BoardRunRecord& r);
  bool somethingToSend() const;  // with mutex_ held
  std::size_t judged() const;    // runs the board verified or refused; with mutex_ held

  BoardFiles files_;
  std::filesystem::path ghosts_;
  Verifier verify_;

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable wake_;
  BoardSettings settings_;
  std::map<std::string, BoardRunRecord> records_;  ///< by id
  struct Handed {
    std::string id, scene;
    int level = 1;
  };
  std::vector<Handed> handed_;  ///< runs handed in this launch, in order
  bool offline_ = false;        ///< the board did not answer the last request
  int failures_ = 0;            ///< unanswered requests in a row
  std::optional<std::pair<std::string, int>> pagesAsked_;
  Pages pages_;
  std::optional<std::tuple<std::string, std::string, int>> raceAsked_;
  Race race_;
  std::set<std::string> mine_;  ///< ids of this player's runs
  bool stopping_ = false;
  bool kick_ = false;  ///< try the board now, whatever the pause
  std::thread thread_;
};

}  // namespace lumora
