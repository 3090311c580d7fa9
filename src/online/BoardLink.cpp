/*
 * Carries runs to the online board and brings pages and rival runs back, on a thread of its own so
 * that the game does not wait for the network. The game's calls leave requests and flags under
 * mutex_ and wake the thread; loop() takes them, works with the lock released, and stores results
 * that the game picks up by polling. A run goes from Waiting to Sent to Verified or Refused, and
 * each change is written to disk through setRecord. Records read at the start let unfinished runs
 * continue after a restart.
 */
#include "online/BoardLink.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/files/WholeFile.h"
#include "engine/text/PlayerName.h"
#include "engine/text/Translate.h"
#include "online/BoardClient.h"
#include "replay/RunFile.h"

namespace lumora {

namespace fs = std::filesystem;
using Status = BoardRunRecord::Status;
using Clock = std::chrono::steady_clock;

namespace {

std::optional<nlohmann::json> jsonOf(const std::string& body) {
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// Reads a number one level down: for {"rank": {"week": 3}}, the keys "rank" and "week" give 3. A
// missing or wrongly typed part gives 0.
int intAt(const nlohmann::json& j, const char* a, const char* b) {
  if (!j.contains(a) || !j[a].is_object()) return 0;
  const nlohmann::json& inner = j[a];
  return inner.contains(b) && inner[b].is_number_integer() ? inner[b].get<int>() : 0;
}

std::string textAt(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

/// The entries of a board page's list `key`, at most `most`.
std::vector<OnlineBoard::Entry> entriesOf(const nlohmann::json& page, const char* key, std::size_t most) {
  std::vector<OnlineBoard::Entry> out;
  if (!page.contains(key) || !page[key].is_array()) return out;
  for (const nlohmann::json& e : page[key]) {
    // An entry that is not an object ends the list; those read before it are kept.
    if (out.size() >= most || !e.is_object()) break;
    OnlineBoard::Entry entry;
    entry.rank = e.contains("rank") && e["rank"].is_number_integer() ? e["rank"].get<int>() : 0;
    entry.name = textAt(e, "name");
    entry.score = e.contains("score") && e["score"].is_number() ? e["score"].get<float>() : 0;
    entry.run = textAt(e, "run");
    out.push_back(entry);
  }
  return out;
}

/// A run id as the board writes them: 64 lowercase hex digits, and so safe in an address and a file name.
/// The most a downloaded run may weigh: far past any run played, far below what would trouble the machine.
constexpr std::size_t kLargestRun = 64u << 20;

/// Off, the game asks the board nothing at all, not even its pages.
// The messages stay in English here, on the board's thread; the screens that show them translate
// them (tr()), so a message made of the board's own words shows as it came.
constexpr const char* kTurnItOn = trMark("Turn the online board on in the settings to see it");

// Capital digits are refused as well: fetchRace compares the id with sha256Hex, which writes
// lowercase.
bool isRunId(const std::string& id) {
  return id.size() == 64 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

BoardLink::BoardLink(const fs::path& dataDir, fs::path ghosts, Verifier verify, std::optional<std::string> address)
    : files_(dataDir), ghosts_(std::move(ghosts)), verify_(std::move(verify)) {
  settings_ = files_.settings();
  // An address given at the start replaces the kept one and is saved, so it also holds for later
  // starts. One that fails the check is ignored.
  if (address && boardAddressProblem(*address).empty() && *address != settings_.address) {
    settings_.address = *address;
    files_.save(settings_);
  }
  for (BoardRunRecord& r : files_.runs()) {
    // The id is copied before the record is moved from on the next line.
    mine_.insert(r.id);
    records_[r.id] = std::move(r);
  }
  // Started last, because loop() reads the settings and records filled in above.
  thread_ = std::thread([this] { loop(); });
}

BoardLink::~BoardLink() {
  {
    // Set under the lock, so the thread cannot miss it between testing its condition and falling
    // asleep. The join then waits for the request in progress, which has its own time limits.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// The pause doubles from one second up to the limit: 1 failure gives 1 s, 2 give 2 s, 5 give 16 s,
// and 6 would give 32 s but are held to 30 s. Zero gives 1 s as well.
std::chrono::milliseconds BoardLink::retryPause(int failures) {
  constexpr std::chrono::milliseconds kFirst{1000}, kLongest{30000};
  std::chrono::milliseconds pause = kFirst;
  for (int i = 1; i < failures && pause < kLongest; ++i) pause *= 2;
  return std::min(pause, kLongest);
}

// ---- The game's side ------------------------------------------------------------------------

OnlineBoard::Settings BoardLink::settings() const {
  std::lock_guard lock(mutex_);
  return {settings_.on, settings_.name, settings_.address};
}

std::string BoardLink::optIn(const std::string& name, const std::string& address) {
  if (std::string why = playerNameProblem(name); !why.empty()) return why;
  if (address.empty()) return trMark("The board has no address yet: type it in, or start the game with --board URL");
  if (std::string why = boardAddressProblem(address); !why.empty()) return why;
  try {
    // The key is kept before the settings are switched on, because the thread sends nothing
    // without one.
    files_.keyOrNew();
  } catch (const std::runtime_error& e) {
    // Asked on the game's own thread, so said in the player's language here.
    return fillIn(tr("Cannot keep the board's key: {detail}"), {{"detail", e.what()}});
  }
  {
    std::lock_guard lock(mutex_);
    settings_ = {true, name, address};
    if (std::string why = files_.save(settings_); !why.empty())
      return fillIn(tr("Cannot keep the board's settings ({detail})"), {{"detail", why}});
    // The kick makes loop() try at once instead of waiting out a pause left from earlier failures.
    kick_ = true;
    failures_ = 0;
  }
  wake_.notify_all();
  return "";
}

// Name, address, key and run records stay, so opting in again goes on with the same key. The
// thread looks at `on` again before each run, so a round in progress stops early.
void BoardLink::optOut() {
  std::lock_guard lock(mutex_);
  settings_.on = false;
  files_.save(settings_);
}

std::string BoardLink::suggestedName() const {
  // At most 8 + 1 + 8 + 1 + 2 characters, within a name's 20: "Sleighing Reindeer 42" was one
  // too many, and the opt-in panel then refused the very name it offered.
  static const char* const kFirst[] = {"Snowy", "Frosty", "Jolly", "Merry", "Twinkly", "Sledding", "Cosy", "Starry"};
  static const char* const kSecond[] = {"Fox", "Reindeer", "Elf", "Owl", "Robin", "Hare", "Pine", "Comet"};
  std::random_device random;
  // Both ranges include their ends: 0 to 7 covers the eight words of each list, and 10 to 99 keeps
  // the number at two digits.
  std::uniform_int_distribution<int> pick(0, 7), number(10, 99);
  return std::string(kFirst[pick(random)]) + " " + kSecond[pick(random)] + " " + std::to_string(number(random));
}

// The lock is released while the run is read, hashed and written, so the link's thread is not held
// up by the disk. A file that cannot be read is passed over, while a run that cannot be kept
// throws from handRun to the caller.
void BoardLink::handKeptRun(const fs::path& file, const std::string& scene, int level, float score) {
  {
    std::lock_guard lock(mutex_);
    if (!settings_.on || boardTrackOf(scene).empty()) return;  // nothing goes out before opting in
  }
  std::optional<std::string> bytes = readBytes(file);
  if (!bytes) return;
  std::string id = files_.handRun(*bytes, scene, level, score);
  {
    std::lock_guard lock(mutex_);
    // The same bytes may have been handed before, and handRun then keeps the old record. It is
    // read back from disk, so a run already verified is not sent again.
    if (!records_.count(id)) {
      for (BoardRunRecord& r : files_.runs()) {
        if (r.id == id) records_[id] = r;
      }
    }
    mine_.insert(id);
    // Appended even for a run handed before, so that runAfter finds this latest handing.
    handed_.push_back({id, scene, level});
    kick_ = true;
  }
  wake_.notify_all();
}

void BoardLink::eraseAll() {
  std::lock_guard lock(mutex_);
  files_.eraseAll();
  // The default settings are off, which also makes a round in progress stop before its next run.
  settings_ = {};
  records_.clear();
  mine_.clear();
  handed_.clear();
  pages_ = {};
  race_ = {};
}

std::uint64_t BoardLink::runsHanded() const {
  std::lock_guard lock(mutex_);
  return handed_.size();
}

// `handed` is a count taken earlier from runsHanded(), and entries from that index on are
// searched, newest first. If the count was 3 and two runs followed, indexes 4 and 3 are looked at.
// Nothing is returned while no matching run has been handed since.
std::optional<OnlineBoard::RunState> BoardLink::runAfter(std::uint64_t handed, const std::string& scene,
                                                         int level) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = handed_.size(); i > handed; --i) {
    const Handed& h = handed_[i - 1];
    if (h.scene != scene || h.level != level) continue;
    auto it = records_.find(h.id);
    if (it == records_.end()) return std::nullopt;
    const BoardRunRecord& r = it->second;
    RunState s;
    switch (r.status) {
      case Status::Waiting:
        // A waiting run shows as sent until an attempt has failed, so the player does not see
        // "offline" merely because the thread has not got to it yet.
        s.kind = offline_ || settings_.address.empty() ? RunState::Kind::Offline : RunState::Kind::Sent;
        break;
      case Status::Sent:
        s.kind = RunState::Kind::Sent;
        break;
      case Status::Verified:
        s.kind = RunState::Kind::Ranked;
        s.weekRank = r.weekRank;
        s.weekPlayers = r.weekPlayers;
        break;
      case Status::Refused:
        s.kind = RunState::Kind::Refused;
        s.reason = r.reason;
        break;
    }
    return s;
  }
  return std::nullopt;
}

void BoardLink::askPages(const std::string& scene, int level) {
  {
    std::lock_guard lock(mutex_);
    // There is one slot, so a newer request replaces one the thread has not yet taken. The old
    // pages are cleared at once, and the screen cannot show another level's entries meanwhile.
    pagesAsked_ = {scene, level};
    pages_ = {};
    pages_.state = Pages::State::Asking;
  }
  wake_.notify_all();
}

OnlineBoard::Pages BoardLink::pages() const {
  std::lock_guard lock(mutex_);
  return pages_;
}

void BoardLink::race(const std::string& run, const std::string& scene, int level) {
  {
    std::lock_guard lock(mutex_);
    // One slot here too: the latest run asked for wins over one not yet started.
    raceAsked_ = {run, scene, level};
    race_ = {Race::State::Fetching, trMark("Fetching the run..."), ""};
  }
  wake_.notify_all();
}

OnlineBoard::Race BoardLink::raceState() const {
  std::lock_guard lock(mutex_);
  return race_;
}

// ---- The link's own thread -------------------------------------------------------------------

// Whatever a board or a damaged file does, the link's thread goes on: the game must not end for it.
void BoardLink::guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception&) {
    // What could not be done counts as the board not answering, and is tried again later.
  }
}

// Call with mutex_ held. Sent runs count as well, since the board still has to be asked for their
// verdict.
bool BoardLink::somethingToSend() const {
  return std::any_of(records_.begin(), records_.end(), [](const auto& r) {
    return r.second.status == Status::Waiting || r.second.status == Status::Sent;
  });
}

// Call with mutex_ held. loop() compares the count before and after a round to tell whether the
// board brought news.
std::size_t BoardLink::judged() const {
  return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), [](const auto& r) {
    return r.second.status == Status::Verified || r.second.status == Status::Refused;
  }));
}

// mutex_ is held throughout, apart from the network work and the waits. Requests from the screens
// come before sending, since a player is waiting for them, and after each piece of work the loop
// starts over, so a stop or new request is noticed.
void BoardLink::loop() {
  std::unique_lock lock(mutex_);
  Clock::time_point nextTry = Clock::now();
  int quietAsks = 0;  // answers in a row that brought no news of the runs sent
  while (!stopping_) {
    // A copy, so the work below can use the settings without the lock while the game changes them.
    BoardSettings s = settings_;
    if (pagesAsked_ || raceAsked_) {
      // The slots are emptied before the lock is released, so a request made during the fetch
      // stays in its slot for the next turn.
      auto pages = std::exchange(pagesAsked_, std::nullopt);
      auto race = std::exchange(raceAsked_, std::nullopt);
      lock.unlock();
      if (pages) guarded([&] { fetchPages(s, pages->first, pages->second); });
      if (race) guarded([&] { fetchRace(s, std::get<0>(*race), std::get<1>(*race), std::get<2>(*race)); });
      lock.lock();
      continue;
    }
    const bool canSend = s.on && !s.address.empty() && somethingToSend();
    if (canSend && (kick_ || Clock::now() >= nextTry)) {
      if (kick_) quietAsks = 0;
      // Cleared before unlocking: a run handed during the round sets it again and gets a round of
      // its own.
      kick_ = false;
      std::size_t before = judged();
      lock.unlock();
      // Stays false when the key is missing or the work throws, so both count as the board not
      // answering.
      bool answered = false;
      guarded([&] {
        std::optional<std::string> key = files_.key();
        answered = key && sendAndAsk(s, *key);
      });
      lock.lock();
      std::size_t after = judged();
      offline_ = !answered;
      failures_ = answered ? 0 : failures_ + 1;
      // A board that answers but has not judged anything is asked less and less often: after 1 s,
      // 1 s again at most following news, then 2, 4 and so on up to 30 s. A verdict sets the count
      // back to 0.
      quietAsks = answered && after == before ? quietAsks + 1 : 0;
      nextTry = Clock::now() + retryPause(answered ? quietAsks : failures_);
      continue;
    }
    kick_ = false;  // nothing to send, or not allowed to: a kick has nothing to wake for
    auto woken = [this] { return stopping_ || kick_ || pagesAsked_ || raceAsked_; };
    if (canSend) {
      // The condition is tested again after each wake-up, so a chance one does nothing. When the
      // time runs out, the next turn finds nextTry passed and sends.
      wake_.wait_until(lock, nextTry, woken);
    } else {
      wake_.wait(lock, woken);
    }
  }
}

// Call without mutex_ held, since it is taken here for the map; the disk write happens before
// that.
void BoardLink::setRecord(const BoardRunRecord& r) {
  files_.update(r);
  std::lock_guard lock(mutex_);
  if (records_.count(r.id)) records_[r.id] = r;  // unless erased meanwhile
}

// Returns false when the board could not be reached, was too busy or failed, which makes loop()
// wait longer. The rest of the round is then dropped, as the other runs would likely fare the
// same.
bool BoardLink::sendAndAsk(const BoardSettings& s, const std::string& key) {
  BoardClient client(s.address);
  std::vector<BoardRunRecord> runs;
  {
    std::lock_guard lock(mutex_);
    // Copied, so that the lock is not held during the requests; changes go back through setRecord.
    for (const auto& [id, r] : records_) runs.push_back(r);
  }
  for (BoardRunRecord& r : runs) {
    {
      std::lock_guard lock(mutex_);
      if (!settings_.on || stopping_) return true;  // turned off: not one request more
    }
    if (r.status == Status::Sent) {
      if (!askAfter(s, r)) return false;
      continue;
    }
    if (r.status != Status::Waiting) continue;
    std::optional<std::string> bytes = files_.waitingBytes(r.id);
    // Without its bytes the run can never be sent, so it is closed here instead of being tried in
    // each round.
    if (!bytes) {
      r.status = Status::Refused;
      r.reason = "its file is gone";
      setRecord(r);
      continue;
    }
    BoardClient::Answer a = client.submit(*bytes, key, s.name);
    // The run stays Waiting in these cases, so a later round sends it again. Other answers outside
    // 200 and 202 are final and close the run with the board's own words.
    if (!a.reached() || a.status == 429 || a.status >= 500) return false;
    if (a.status == 200 || a.status == 202) {
      r.status = Status::Sent;
      setRecord(r);
      // Asked straight away, in case the board has already judged the run.
      if (!askAfter(s, r)) return false;
    } else {
      r.status = Status::Refused;
      r.reason = a.error;
      setRecord(r);
    }
  }
  return true;
}

bool BoardLink::askAfter(const BoardSettings& s, BoardRunRecord& r) {
  BoardClient::Answer a = BoardClient(s.address).run(r.id);
  if (!a.reached() || a.status >= 500 || a.status == 429) return false;
  if (a.status == 404) {  // the board lost it: send it again
    r.status = Status::Waiting;
    setRecord(r);
    return true;
  }
  std::optional<nlohmann::json> j = a.status == 200 ? jsonOf(a.body) : std::nullopt;
  // An answer without a usable verdict leaves the run Sent. It still counts as an answer, so the
  // run is asked about again later.
  if (!j) return true;
  std::string status = textAt(*j, "status");
  if (status == "verified") {
    r.status = Status::Verified;
    r.weekRank = intAt(*j, "rank", "week");
    r.weekPlayers = intAt(*j, "of", "week");
    r.allRank = intAt(*j, "rank", "all");
    r.allPlayers = intAt(*j, "of", "all");
    setRecord(r);
  } else if (status == "refused") {
    r.status = Status::Refused;
    r.reason = textAt(*j, "reason");
    setRecord(r);
  }
  return true;
}

void BoardLink::fetchPages(const BoardSettings& s, const std::string& scene, int level) {
  Pages out;
  // Failed until shown otherwise: the checks below just fill in the message. The result is built
  // in `out` and published in one step at the end, so the game does not see half-filled pages.
  out.state = Pages::State::Failed;
  std::string track = boardTrackOf(scene);
  if (!s.on) {
    out.error = kTurnItOn;
  } else if (s.address.empty()) {
    out.error = trMark("The board has no address: set it in the settings, or start the game with --board URL");
  } else if (track.empty()) {
    out.error = trMark("This track has no board");
  } else {
    // The key may be missing; the pages are then asked for without it.
    std::optional<std::string> key = files_.key();
    BoardClient client(s.address);
    out.state = Pages::State::Ready;
    std::set<std::string> mine;
    {
      std::lock_guard lock(mutex_);
      mine = mine_;
    }
    for (auto [period, page] : {std::pair{"week", &out.week}, std::pair{"all", &out.all}}) {
      BoardClient::Answer a = client.board(track, level, period, 10, key);
      std::optional<nlohmann::json> j = a.status == 200 ? jsonOf(a.body) : std::nullopt;
      if (!j) {
        // One failed period fails the whole result, and the second is not asked for if the first
        // went wrong.
        out.state = Pages::State::Failed;
        out.error = a.reached() ? trMark("The board answered: {detail}") : trMark("Board offline: try again later");
        out.detail = a.error;
        break;
      }
      page->players = j->contains("players") && (*j)["players"].is_number_integer() ? (*j)["players"].get<int>() : 0;
      page->top = entriesOf(*j, "top", 10);
      for (Entry& e : page->top) e.mine = mine.count(e.run) > 0;
      // The player's best may lie below the top ten, and "around" is where it then appears. If it
      // is not found there, the top list is searched instead.
      for (Entry& e : entriesOf(*j, "around", 5)) {
        if (mine.count(e.run)) {
          e.mine = true;
          page->mine = e;
        }
      }
      if (!page->mine) {
        for (const Entry& e : page->top) {
          if (e.mine) page->mine = e;
        }
      }
    }
  }
  std::lock_guard lock(mutex_);
  pages_ = out;
}

// The run passes a chain of checks before it may be raced: its id, its size, its hash, the
// verifier, then its track and level. Each failure ends through finish, which stores the state and
// message for raceState().
void BoardLink::fetchRace(const BoardSettings& s, const std::string& run, const std::string& scene, int level) {
  auto finish = [this](Race::State state, std::string message, std::string detail = "") {
    std::lock_guard lock(mutex_);
    race_ = {state, std::move(message), std::move(detail)};
  };
  if (!s.on) return finish(Race::State::Failed, kTurnItOn);
  if (!isRunId(run)) return finish(Race::State::Failed, trMark("The board listed a run that is not a run"));
  if (s.address.empty()) return finish(Race::State::Failed, trMark("The board has no address"));
  // A run file can be far larger than a page, so it gets 20 seconds instead of the usual 5.
  BoardClient::Answer a = BoardClient(s.address, std::chrono::seconds(20)).runFile(run, kLargestRun);
  if (a.status != 200) {
    return finish(Race::State::Failed,
                  a.reached() ? trMark("The board answered: {detail}") : trMark("Board offline: try again later"),
                  a.error);
  }
  // The id is the hash of the run's bytes, so a damaged or exchanged download shows here, before
  // anything is written.
  if (sha256Hex(a.body) != run)
    return finish(Race::State::Failed, trMark("The board sent another run than the one listed"));
  std::error_code ec;
  fs::create_directories(ghosts_, ec);
  // Kept under a temporary name until the checks are done, so a refused run does not replace the
  // ghost already there.
  fs::path incoming = ghosts_ / (run + ".part");
  if (std::string why = writeFileWhole(incoming, a.body); !why.empty()) {
    return finish(Race::State::Failed, trMark("Cannot keep the run ({detail})"), why);
  }
  // Without a verifier the run is refused, not accepted unchecked.
  std::string problem = verify_ ? verify_(incoming) : "the game cannot check runs here";
  if (problem.empty()) {
    std::istringstream in(a.body);
    try {
      RunEnd end = readRunEnd(in);
      // A valid run of another track or level would otherwise be stored under the wrong name by
      // the rename below.
      if (end.scene != scene || end.level != level) problem = "it is a run of another track or speed level";
    } catch (const RunFileError& e) {
      problem = e.what();
    }
  }
  if (!problem.empty()) {
    fs::remove(incoming, ec);
    // TRANSLATORS: {detail} is why, in English: the checks' own words.
    return finish(Race::State::Failed, trMark("The run was not raced: {detail}"), problem);
  }
  // One file per scene and level, such as "LumoraScene-2.run", so a new rival replaces the last.
  // Both names are in the same folder, which lets the rename work as a single step.
  fs::rename(incoming, ghosts_ / (scene + "-" + std::to_string(level) + ".run"), ec);
  if (ec) return finish(Race::State::Failed, trMark("Cannot keep the run ({detail})"), ec.message());
  finish(Race::State::Ready, "Ready: your next run at speed " + std::to_string(level) + " races it");
}

}  // namespace lumora
