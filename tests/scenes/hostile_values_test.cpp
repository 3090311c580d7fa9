// What the saved store can hold is not only what the game writes: `lumora store set`, a hand
// edit or a damaged disk can leave NaN, an infinity, a negative count, a huge record, a level
// or car number that is no level or car, a choice outside its set. Each row below puts one such
// value under one key of a mid-game store and plays both real tracks in one world (loading a
// track starts every component afresh, as a relaunch does) the way a player would: the shop
// with every car pressed, the track menu, the settings' graphics and music buttons, the level
// buttons, a run with the autopilot at the wheel that takes one pickup of each kind and ends in
// a crash, the next car; then the first track once more.
//
// Every row must come through with nothing noted on the log, every label showing a number as
// a number (no NaN or infinity, no digits beyond the seven a label shows), the volume within the
// slider's range, each run ending, and every other key ending as the same session ends it on
// the same store without the hostile value, but for the keys the row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/SpeedSettings.h"
#include "engine/audio/AudioMixer.h"
#include "engine/physics/Colliders.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Widgets.h"
#include "game/Components.h"
#include "program/Autopilot.h"
#include "program/ScriptPlayer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Store = std::map<std::string, float>;

// A player some way into the game: speed level 4, a few pickups, records short of what unlocks
// car 5 on either track, the City open, music "Alternative", a quieter volume.
const Store kMidGame = {
    {"vaikeus", 4},     {"snowmenSmashed", 3}, {"presentsCollected", 2}, {"nearMisses", 4},
    {"hittedElves", 1}, {"totalDrived", 5000}, {"ennatys1", 100},        {"ennatys2", 200},
    {"ennatys3", 300},  {"ennatys4", 400},     {"ennatys5", 500},        {"ennatys6", 600},
    {"ennatys7", 700},  {"ennatys8", 800},     {"SecondMapUnlocked", 1}, {"Notif1", 0},
    {"musaSetti", 1},   {"isHighSave", 0},     {"volyymiSave", -20},
};

// What a player does on each track, from the scene's start. The shop presses every car (the
// locked ones only show their texts) and ends on car 1, and the graphics toggle replaces the
// car once the shop's choice has arrived, so every row's run is car 1's.
const char* const kSession =
    "1.5 click OpenShop\n1.6 click Car2\n1.7 click Car3\n1.8 click Car4\n1.9 click Car5\n2 click Car6\n"
    "2.1 click Car1\n2.2 click Close\n"
    "2.3 click OpenMaps\n2.4 click Map2\n2.5 click Close\n"
    "3.5 click OpenSettings\n3.6 click GraphicSetting\n3.7 click GraphicSetting\n3.8 click MusicSettingsButton\n"
    "3.9 click MusicSettingsButton\n4 click MusicSettingsButton\n4.1 click SettingsBackButton\n"
    "4.2 click SpeedDown\n4.3 click SpeedUp\n"
    "5.5 key Space\n";
constexpr double kRunStart = 5.5;
constexpr double kLongestRun = 240;  // seconds; the slowest level's autopilot run is far shorter

// The keys that depend on the run itself: a row whose value changes the speed level of the
// run changes what it scores, what the autopilot meets on the way and what that unlocks.
const std::vector<std::string> kRunResults = {
    "ennatys1",          "ennatys2",       "ennatys3",   "ennatys4",    "ennatys5", "ennatys6", "ennatys7", "ennatys8",
    "totalDrived",       "snowmenSmashed", "nearMisses", "hittedElves", "Notif1",   "Notif2",   "Notif3",   "Notif4",
    "presentsCollected", "Notif6",         "Notif7",     "Notif8",      "Notif9",   "Notif10"};

struct Row {
  std::string key;
  float value;
  std::vector<std::string> alsoChanged = {};  ///< other keys this value may leave otherwise
  std::optional<float> countsFrom = {};       ///< a count: the value it counts on from
  std::string label = {};                     ///< a label showing the key on the first track's start...
  std::string shows = {};                     ///< ...and its text there
  bool carAtStart = true;                     ///< whether the saved selection brings a car at the start
};

constexpr float kLargest = std::numeric_limits<float>::max();

std::vector<Row> rows() {
  std::vector<Row> table;
  using Pairs = std::initializer_list<std::pair<float, float>>;
  // A count is shown as a number and counts on from one: nothing yet for NaN and for a negative
  // count that adding 1 would not move, the largest float for +Infinity, else what is saved.
  auto count = [&](const std::string& key, Pairs values, std::vector<std::string> also = {}) {
    for (auto [value, from] : values) table.push_back({key, value, also, from});
  };
  count("snowmenSmashed",
        {{kNaN, 0}, {kInf, kLargest}, {-kInf, 0}, {-5, -5}, {1e30f, 1e30f}, {3.4e38f, 3.4e38f}, {-1e30f, 0}},
        {"Notif1"});
  count("presentsCollected", {{kNaN, 0}, {kInf, kLargest}, {-kInf, 0}, {-1e30f, 0}}, {"Notif6"});
  count("nearMisses", {{kNaN, 0}, {kInf, kLargest}, {-kInf, 0}, {3.4e38f, 3.4e38f}}, {"Notif10"});
  count("hittedElves", {{kNaN, 0}, {kInf, kLargest}, {-kInf, 0}, {-5, -5}, {3.4e38f, 3.4e38f}});
  count("totalDrived",
        {{kNaN, 0}, {kInf, kLargest}, {-kInf, 0}, {-500, -500}, {1e30f, 1e30f}, {3.4e38f, 3.4e38f}, {-1e30f, 0}},
        {"Notif2", "Notif3", "Notif7", "Notif8"});
  // The records: the one of the level in play is shown at the start.
  for (auto [value, shown] : std::initializer_list<std::pair<float, const char*>>{{kNaN, "Highscore   0"},
                                                                                  {kInf, "Highscore   3.402823E+38"},
                                                                                  {-kInf, "Highscore   0"},
                                                                                  {-5, "Highscore   -5"},
                                                                                  {1e30f, "Highscore   1E+30"},
                                                                                  {3.4e38f, "Highscore   3.4E+38"}}) {
    table.push_back({"ennatys4", value, {}, {}, "RecordLabel", shown});
  }
  for (float v : {kNaN, kInf, -kInf}) table.push_back({"ennatys8", v});
  for (float v : {kNaN, kInf, 1e30f}) table.push_back({"ennatys7", v, {"Notif9"}});
  // The speed level: whatever is saved, the level shown and played is one of 1 to 4.
  for (auto [value, shown] : std::initializer_list<std::pair<float, const char*>>{{kNaN, "2"},
                                                                                  {kInf, "4"},
                                                                                  {-kInf, "1"},
                                                                                  {1e30f, "4"},
                                                                                  {-1, "1"},
                                                                                  {7, "4"},
                                                                                  {100, "4"},
                                                                                  {2.5f, "3"},
                                                                                  {0.4f, "1"}}) {
    table.push_back({"vaikeus", value, kRunResults, {}, "SpeedLabel", shown});
  }
  // A saved car number that names no car: no car until the player picks one in the shop.
  for (float v : {kNaN, kInf, -1.0f, 7.0f, 100.0f, 2.5f}) {
    table.push_back({"carSave", v, {}, {}, {}, {}, false});
    table.push_back({"carSave2", v, {}, {}, {}, {}, false});
  }
  // Flags, notices and settings outside their sets: as any other value that is not theirs.
  for (float v : {kNaN, kInf, 2.0f, -1.0f}) table.push_back({"giftOpened", v});
  for (float v : {kNaN, kInf, 2.0f}) table.push_back({"SecondMapUnlocked", v});
  for (float v : {kNaN, kInf, -1.0f}) table.push_back({"Notif4", v});
  for (float v : {kNaN, kInf, -1.0f, 5.0f, 0.5f}) table.push_back({"musaSetti", v, {}, {}, "MusaLabel", "LUMORA"});
  for (float v : {kNaN, kInf, 0.5f, 2.0f, -1.0f}) table.push_back({"isHighSave", v, {}, {}, "GraffaLabel", "high"});
  for (float v : {kNaN, kInf, -kInf, 1e30f, -1e30f, 50.0f, -200.0f, 0.5f}) table.push_back({"volyymiSave", v});
  // Bindings that are no key or button of their kind: the default binding.
  for (float v : {kNaN, kInf, -1.0f, 13.5f, 1000.0f, 300.0f})
    table.push_back({"keySteerLeft", v, {}, {}, "Cell0", "←"});
  for (float v : {kNaN, 13.0f, 1001.0f, 5000.0f}) table.push_back({"padStart", v, {}, {}, "Cell8", "A"});
  return table;
}

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// Why `text` is not what a label may show, or nothing when it is: a word "NaN", "inf" or
/// "Infinity" in any case, or a run of more digits than the seven a number shows.
std::optional<std::string> badText(const std::string& text) {
  std::size_t digits = 0;
  std::string word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    digits = std::isdigit(c) ? digits + 1 : 0;
    if (digits > 7) return "more digits than a label shows";
    if (std::isalpha(c)) {
      word += static_cast<char>(std::tolower(c));
      continue;
    }
    if (word == "nan" || word == "inf" || word == "infinity") return "a number that is none";
    word.clear();
  }
  return std::nullopt;
}

/// One launch's worth of play on one store, both tracks and back.
class Play {
 public:
  explicit Play(const Store& store) : w(registerGameComponents, LUMORA_REAL_ASSETS) {
    for (const auto& [key, value] : store) w.store->writeFloat(key, value);
  }

  TestWorld w;
  std::vector<std::string> faults;  ///< what went wrong, one line each

  /// The track's session of kSession, its run to the crash, and the next car.
  void track(const std::string& scene, bool city, const Row* row) {
    w.world->loadSceneNow(scene);
    std::istringstream script(kSession);
    ScriptPlayer player(parseInputScript(script, "session"), notes_);
    bool ran = false, ended = false;
    std::set<std::string> taken;
    double until = kRunStart + kLongestRun;
    for (int frame = 0;; ++frame) {
      player.applyDue(*w.world, frame * kFrame);
      autopilot_.steer(*w.world, clock_);
      w.frames(1);
      clock_ += kFrame;
      const double sceneTime = (frame + 1) * kFrame;
      checkTexts(scene, sceneTime);
      if (frame + 1 == 90) atStart(scene, city, row);  // 1.5 s: the first car has come

      bool running = city ? w.find("SpeedNumber").get<SpeedSettings2>()->playing
                          : w.find("SpeedNumber").get<SpeedSettings>()->playing;
      if (running) {
        ran = true;
        takePickups(city, taken);
      }
      if (ran && !running && !ended) {
        ended = true;
        until = sceneTime + 2;  // the notices and the next car
      }
      if (sceneTime >= until) break;
      if (!ran && sceneTime > kRunStart + 1) break;
    }
    if (!ran) faults.push_back(scene + ": the run did not start");
    if (ran && !ended) faults.push_back(scene + ": the run did not end");
    if (ran && taken.size() != (city ? 4u : 1u))
      faults.push_back(scene + ": not every kind of pickup came the car's way");
    if (!w.find("auto(Clone)")) faults.push_back(scene + ": no car after the run");
    checkVolume(scene);
    if (!notes_.str().empty()) faults.push_back(scene + ": the session noted: " + notes_.str());
    if (!w.log.str().empty()) faults.push_back(scene + ": the world noted: " + w.log.str());
    notes_.str("");
    w.log.str("");
  }

  /// The first track, the second, and the first once more.
  Store all(const Row* row) {
    track("LumoraScene", false, row);
    track("LumoraScene2", true, row);
    track("LumoraScene", false, nullptr);
    return w.store->entries();
  }

 private:
  std::ostringstream notes_;
  std::set<std::string> shownBadly_;  // each bad text is told once
  Autopilot autopilot_;
  double clock_ = 0;

  void checkTexts(const std::string& scene, double t) {
    for (GameObject* o : w.world->objects()) {
      const Text* text = o->get<Text>();
      if (!text) continue;
      auto why = badText(text->text);
      if (why && shownBadly_.insert(scene + o->name() + text->text).second) {
        faults.push_back(scene + " at " + std::to_string(t) + " s: " + o->name() + " shows \"" + text->text +
                         "\": " + *why);
      }
    }
  }

  void atStart(const std::string& scene, bool city, const Row* row) {
    if (!row) return;
    if (!city && !row->label.empty()) {
      const Text* label = w.object(row->label).get<Text>();
      if (!label || label->text != row->shows) {
        faults.push_back(scene + ": " + row->label + " shows \"" + (label ? label->text : "(none)") + "\", not \"" +
                         row->shows + "\"");
      }
    }
    bool carExpected = row->carAtStart || (city && row->key == "carSave") || (!city && row->key == "carSave2");
    if (static_cast<bool>(w.find("auto(Clone)")) != carExpected) {
      faults.push_back(scene + ": " + (carExpected ? "no car" : "a car") + " stands at the start");
    }
  }

  /// During the run, one pickup of each kind the track has comes the car's way as soon as the
  /// roadside has one: a near miss and then a hit of the same elf, which counts both.
  void takePickups(bool city, std::set<std::string>& taken) {
    ObjectRef car = w.find("auto(Clone)");
    auto* body = car ? car->get<BoxCollider>() : nullptr;
    if (!body) return;
    std::vector<std::string> kinds = {"snowman"};
    if (city) kinds = {"snowman2", "present", "tonttuNearmiss", "tonttu"};
    for (const std::string& kind : kinds) {
      if (taken.count(kind) || (kind == "tonttu" && !taken.count("tonttuNearmiss"))) continue;
      Component* pickup = w.world->firstComponent(w.registry.get(kind));
      if (!pickup) continue;
      pickup->onTriggerEnter(*body);
      taken.insert(kind);
    }
  }

  void checkVolume(const std::string& scene) {
    const Slider* slider = w.object("Slider").get<Slider>();
    const AudioMixer* mixer = nullptr;
    for (GameObject* o : w.world->objects()) {
      if (!mixer) mixer = o->get<AudioMixer>();
    }
    float volume = kNaN;
    if (!slider || !mixer || !mixer->getFloat("volume", volume)) {
      faults.push_back(scene + ": no volume slider or mixer");
      return;
    }
    auto inRange = [&](float v) { return v >= slider->minValue && v <= slider->maxValue; };
    if (!inRange(slider->value) || !inRange(volume)) {
      faults.push_back(scene + ": the slider stands at " + std::to_string(slider->value) + " and the mixer at " +
                       std::to_string(volume));
    }
  }
};

/// The session on the mid-game store itself, and what went wrong in it.
const std::pair<Store, std::vector<std::string>>& reference() {
  static const auto played = [] {
    Play play(kMidGame);
    Store end = play.all(nullptr);
    return std::make_pair(end, play.faults);
  }();
  return played;
}

std::string describe(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.key << " = " << describe(row.value); }

class HostileValues : public ::testing::TestWithParam<Row> {};

TEST_P(HostileValues, ThePlayGoesOnAndTheRestOfTheProgressIsKept) {
  const Row& row = GetParam();
  Store start = kMidGame;
  start[row.key] = row.value;
  Play play(start);
  Store end = play.all(&row);
  for (const std::string& fault : play.faults) ADD_FAILURE() << fault;

  const auto& [expected, referenceFaults] = reference();
  for (const std::string& fault : referenceFaults) ADD_FAILURE() << "without the hostile value: " << fault;
  std::map<std::string, bool> keys;
  for (const auto& [key, value] : expected) keys[key] = true;
  for (const auto& [key, value] : end) keys[key] = true;
  for (const auto& [key, unused] : keys) {
    auto now = end.find(key);
    if (key == row.key && row.countsFrom) {
      // The session counts as many events as it does on the mid-game store.
      float counted = expected.at(key) - kMidGame.at(key);
      EXPECT_TRUE(now != end.end() && same(now->second, *row.countsFrom + counted))
          << key << " ends as " << (now == end.end() ? "missing" : describe(now->second)) << ", not "
          << describe(*row.countsFrom + counted);
      continue;
    }
    if (key == row.key) {
      // The key itself is either left as it was or written with a real value.
      EXPECT_TRUE(now != end.end() && (same(now->second, row.value) || std::isfinite(now->second)))
          << key << " ends as " << (now == end.end() ? "missing" : describe(now->second));
      continue;
    }
    if (std::find(row.alsoChanged.begin(), row.alsoChanged.end(), key) != row.alsoChanged.end()) continue;
    auto want = expected.find(key);
    bool equal = now != end.end() && want != expected.end() && same(now->second, want->second);
    EXPECT_TRUE(equal) << key << " ends as " << (now == end.end() ? "missing" : describe(now->second))
                       << ", the same session without the hostile value leaves "
                       << (want == expected.end() ? "missing" : describe(want->second));
  }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  std::string v = describe(info.param.value);
  for (char& c : v) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = c == '-' ? 'm' : c == '.' ? 'p' : '_';
  }
  return info.param.key + "_" + v + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryKey, HostileValues, ::testing::ValuesIn(rows()), rowName);

// The same through the real program: every key NaN, as `store set` writes it and the store
// gives it back after a restart, and a run on each track with the autopilot at the wheel.
TEST(HostileStore, TheProgramPlaysOnEveryKeyNaNWithoutAWord) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  std::set<std::string> keys;
  for (const Row& row : rows()) keys.insert(row.key);
  for (const std::string& key : keys) {
    ASSERT_EQ(runLumora({"store", "set", key, "NaN", "--data-dir", data}).status, 0) << key;
  }
  // A saved car number that names no car places none: the player picks car 1 in the shop.
  std::ofstream(dir.path() / "input.txt") << "1.5 click OpenShop\n1.6 click Car1\n1.7 click Close\n3 key Space\n";
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    ProcessResult r = runLumora({"--headless", "--autopilot", "--scene", scene, "--seed", "1", "--seconds", "150",
                                 "--input", (dir.path() / "input.txt").string(), "--dump-store", "--data-dir", data});
    ASSERT_EQ(r.status, 0) << scene << ": " << r.err;
    EXPECT_EQ(r.err, "") << scene;
    nlohmann::json store;
    std::istringstream(r.out) >> store;
    // NaN stands for no level saved (2), and for no record and no total yet.
    const char* record = std::strcmp(scene, "LumoraScene") == 0 ? "ennatys2" : "ennatys6";
    ASSERT_TRUE(store[record].is_number()) << scene << ": the run ended with a record\n" << store;
    EXPECT_GT(store[record].get<float>(), 0) << scene;
    EXPECT_TRUE(store["totalDrived"].is_number()) << scene;
    EXPECT_EQ(store["vaikeus"], "NaN") << scene << ": the level is not written without a press";
  }
}

}  // namespace
}  // namespace lumora::test
