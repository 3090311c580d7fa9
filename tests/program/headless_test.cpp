// The headless runner as scripts and checks use it: an input script played into a scene, and
// the store and scene printed at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/input/Input.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "program/Cli.h"
#include "program/Options.h"
#include "support/FaultyDisk.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

/// Writes what it sees into the store, so a run can be checked through --dump-store.
class Recorder : public Component {
 public:
  // Runs on each fixed step. A key seen down in several steps would raise spaceSeen each time,
  // while axis is overwritten and ends as its value at the last step.
  void fixedUpdate() override {
    if (world().input().keyDown(Key::Space)) add("spaceSeen");
    world().store().writeFloat("axis", world().input().axis("Horizontal"));
  }
  void update() override { add("frames"); }
  void count() { add("count"); }
  void note(float v) { world().store().writeFloat("note", v); }
  // A key not yet stored reads as 0, so the first call stores 1. Counts carry on from what the
  // save already holds, so a second run on the same folder shows whether it started from the first
  // one's progress.
  void add(const std::string& key) { world().store().writeFloat(key, world().store().readFloat(key) + 1); }
  // Makes the two methods reachable by name, as in a script's "call Recorder.count"; the test
  // scene's button and slider end up in them too.
  static void describe(TypeBuilder<Recorder>& t) {
    t.operation("count", &Recorder::count).operation("note", &Recorder::note);
  }
};

struct RunResult {
  int status;
  std::string out, err;
  // Takes exactly one JSON document: parse throws on empty output and on text after the first
  // value, so a run with both dumps has to be read through a stream instead.
  nlohmann::json json() const { return nlohmann::json::parse(out); }
};

// Runs the command line inside the test process on the small test assets. The data folder lives as
// long as the object, so repeated runs on one Headless share a save and a new Headless starts with
// none.
struct Headless {
  TempDir dir;
  RunResult run(std::vector<std::string> args, const std::string& script = "") {
    // The defaults go in front, so a test's own arguments come later and its --scene takes the
    // place of Widgets.
    args.insert(args.begin(), {"--headless", "--data-dir", (dir.path() / "data").string(), "--assets",
                               LUMORA_TEST_ASSETS, "--scene", "Widgets"});
    if (!script.empty()) {
      std::ofstream(dir.path() / "input.txt") << script;
      args.push_back("--input");
      args.push_back((dir.path() / "input.txt").string());
    }
    std::ostringstream out, err;
    // The callback registers Recorder under the name by which scenes and scripts refer to it.
    int status = runCommandLine(args, out, err, [](Registry& r) { r.add<Recorder>("Recorder"); });
    return {status, out.str(), err.str()};
  }
};

TEST(Headless, PlaysAnInputScriptAsAPlayerWould) {
  Headless h;
  RunResult r = h.run({"--dump-store"},
                      "0 key Space\n"
                      "0.5 click Play\n"
                      "0.5 click Hidden   # hidden buttons cannot be clicked\n"
                      "1 slider Volume -20\n"
                      "1 call Recorder.count\n"
                      "1 call Nobody.count\n"
                      "1.5 axis Horizontal 1\n"
                      "2 quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json store = r.json();
  EXPECT_EQ(store["spaceSeen"], 1) << "a press is seen once, by the next fixed step";
  EXPECT_EQ(store["count"], 2) << "one click, one call";
  EXPECT_EQ(store["note"], -20) << "the slider passes its new value";
  EXPECT_EQ(store["axis"], 1) << "the axis has ramped to its target by 2 s";
  // Frames start at 0, 1/60 and so on up to 119/60 s, which makes 120; one starting at 2 s would
  // be the 121st.
  EXPECT_EQ(store["frames"], 120) << "quit at 2 s ends the run before the frame starting at 2 s";
  EXPECT_NE(r.err.find("input line 3: no shown button named \"Hidden\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("input line 6: call Nobody.count: no component type"), std::string::npos) << r.err;
}

TEST(Headless, RunsForTheGivenGameTimeAndDumpsTheShownObjects) {
  Headless h;
  RunResult r = h.run({"--seconds", "1", "--dump-scene", "--dump-store"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Two JSON documents, the store first.
  std::istringstream in(r.out);
  // Extraction with >> stops after one complete value and leaves the rest in the stream, which is
  // how two documents printed one after the other come apart.
  nlohmann::json store, scene;
  in >> store >> scene;
  EXPECT_EQ(store["frames"], 60);
  std::vector<std::string> names;
  for (auto& o : scene) names.push_back(o["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Rec", "Canvas", "Play", "Volume"}));
  EXPECT_EQ(scene[0]["position"], nlohmann::json::parse("[1, 2, 3]"));
  EXPECT_EQ(scene[0]["components"], nlohmann::json::parse(R"(["Recorder"])"));
}

// The disk filling up (or failing) under a running game: the game says so once, plays on with
// its progress in memory, and what was saved before is still there afterwards. Ending with
// changes it could not save, it says how many and exits 1.
TEST(Headless, PlaysOnWhenTheDiskFails) {
  Headless h;
  // Half a second at 60 frames a second saves frames as 30 while the disk still works. The failing
  // run below counts 60 more in memory, from 30 to 90.
  ASSERT_EQ(h.run({"--seconds", "0.5"}).status, 0);
  RunResult r;
  {
    FaultyDisk disk;
    disk.set(FaultyDisk::Fault::Full);
    r = h.run({"--seconds", "1", "--dump-store"});
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.json()["frames"], 90) << "the game counts on in memory";
  std::istringstream lines(r.err);
  std::string failure, loss, more;
  std::getline(lines, failure);
  std::getline(lines, loss);
  EXPECT_NE(failure.find("lumora: cannot save progress"), std::string::npos) << r.err;
  EXPECT_NE(loss.find(" closed with 2 unsaved change(s); they are lost"), std::string::npos)  // frames and axis
      << r.err;
  // The third getline has to fail: with the disk failing for a whole second of frames, a report
  // for each failed save would show up here.
  EXPECT_FALSE(std::getline(lines, more)) << "one report of the failure, one of the loss at the end: " << r.err;
  auto store = SaveStore::open(h.dir.path() / "data", std::cerr);
  EXPECT_EQ(store->readFloat("frames"), 30) << "the saved progress is as the last good write left it";
  // Closed before the command below opens the same folder for itself.
  store.reset();

  // A store command is not a game: a change it cannot save is a failure.
  FaultyDisk disk;
  disk.set(FaultyDisk::Fault::WriteError);
  std::ostringstream out, err;
  EXPECT_EQ(runCommandLine({"store", "set", "frames", "1", "--data-dir", (h.dir.path() / "data").string()}, out, err),
            1);
  EXPECT_NE(err.str().find("cannot save progress"), std::string::npos) << err.str();
}

TEST(Headless, ScriptsPressTheSpeedButtonsOfBothTracksByTheirOwnNames) {
  for (auto [scene, type] : {std::pair{"LumoraScene", "SpeedSettings"}, std::pair{"LumoraScene2", "SpeedSettings2"}}) {
    // A new folder for each track, because the level is kept in the save and the second track
    // could otherwise start from the 3 left by the first.
    TempDir dir;
    std::ofstream(dir.path() / "input.txt") << "0.1 call " << type << ".vaikeusYlös\n"
                                            << "0.2 call " << type << ".vaikeusYlös\n"
                                            << "0.3 call " << type << ".vaikeusAlas\n";
    std::ostringstream out, err;
    int status = runCommandLine(
        {"--headless", "--data-dir", (dir.path() / "data").string(), "--assets", LUMORA_REAL_ASSETS, "--scene", scene,
         "--seconds", "0.5", "--input", (dir.path() / "input.txt").string(), "--dump-store"},
        out, err);
    ASSERT_EQ(status, 0) << scene << ": " << err.str();
    // A call that finds no target is reported on stderr without changing the status, so the
    // silence is what shows that the calls landed.
    EXPECT_EQ(err.str(), "") << scene;
    // The level goes 2, 3, 4, 3, so a lost "down" would leave 4 and a lost "up" would leave 2.
    EXPECT_EQ(nlohmann::json::parse(out.str())["vaikeus"], 3) << scene << ": level 2, up, up, down";
  }
}

TEST(Headless, RefusesBadInputBeforeRunningAnything) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string script;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"malformed script", {}, "0 key Space\n1 jump\n", "input.txt:2:"},
           {"script out of order", {}, "1 key Space\n0 key Space\n", "input.txt:2:"},
           {"unknown scene", {"--scene", "Nowhere"}, "", "--scene Nowhere: no such scene"},
           {"scene name with a path", {"--scene", "../scenes/Widgets"}, "", "is not a scene name"},
       }) {
    // A new save for each case, so frames at 0 speaks for this case alone.
    Headless h;
    RunResult r = h.run(c.args, c.script);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    auto store = SaveStore::open(h.dir.path() / "data", std::cerr);
    EXPECT_EQ(store->readFloat("frames"), 0) << c.what << ": nothing ran";
  }
}

TEST(CommandLine, UsageErrorsExitWithTwoAndSayWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the first line of stderr
  };
  for (const Case& c : std::vector<Case>{
           {{"--bogus"}, "unknown option '--bogus'"},
           {{"--headless", "now"}, "unexpected argument 'now'"},
           {{"--headless", "--seed", "x"}, "--seed expects a whole number >= 0, got 'x'"},
           {{"--headless", "--seconds", "-1"}, "--seconds expects a number of seconds >= 0, got '-1'"},
           {{"--scene", "LumoraScene"}, "--scene needs --headless or --screenshot"},
           {{"--dump-store"}, "--dump-store needs --headless"},
           {{"store"}, "store expects list, get KEY, set KEY VALUE or erase"},
           {{"store", "get"}, "store get expects 1 operand(s)"},
           {{"store", "frob"}, "unknown store command 'frob'"},
           {{"store", "list", "--headless"}, "--headless does not go with the store command"},
           {{"--headless", "--data-dir"}, "--data-dir expects a value"},
           {{"--assets", ""}, "--assets expects a folder"},
           {{"store", "set", "k", "lots"}, "store set: 'lots' is not a number"},
           {{"--headless", "--reaction", "0.3"}, "--reaction sets the autopilot's delay; it needs --autopilot"},
           {{"--headless", "--autopilot", "--reaction", "-1"}, "--reaction expects a number of seconds >= 0, got '-1'"},
           {{"store", "list", "--autopilot"}, "--autopilot does not go with the store command"},
           {{"--headless", "--screenshot", "x.png"}, "--screenshot does not go with --headless or store"}}) {
    std::ostringstream out, err;
    std::string args;
    for (const std::string& a : c.args) args += " " + a;
    EXPECT_EQ(runCommandLine(c.args, out, err), 2) << args;
    // Only the first line is compared, since more text may follow the error. With no line break,
    // find returns npos and substr keeps the whole text.
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "lumora: " + c.message) << args;
  }
}

// --help fits a terminal of 80 columns however long a form or a flag's line grows, and a form
// breaks only between its arguments.
TEST(CommandLine, HelpFitsEightyColumnsAndBreaksFormsBetweenArguments) {
  std::istringstream help(usage());
  bool inForms = false;
  for (std::string line; std::getline(help, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    // The flag changes only at a heading, so it holds from "Usage:" until "Options:". Lines
    // outside the forms are held to the width alone.
    if (line == "Usage:" || line == "Options:") inForms = line == "Usage:";
    if (inForms) {
      // An optional argument such as [--seed N] split over two lines would leave an opening
      // bracket on one and its closing bracket on the next, so equal counts on each line show that
      // no break fell inside one.
      EXPECT_EQ(std::count(line.begin(), line.end(), '['), std::count(line.begin(), line.end(), ']')) << line;
    }
  }
}

TEST(CommandLine, TheAutopilotDrivesHeadlessOrWindowedWithItsReaction) {
  // With no --reaction the delay is 0.2 s; the second half shows that a given value replaces it.
  Options headless = parseOptions({"--headless", "--autopilot"});
  EXPECT_TRUE(headless.autopilot);
  EXPECT_DOUBLE_EQ(headless.reaction, 0.2);
  Options shot = parseOptions({"--screenshot", "x.png", "--autopilot", "--reaction", "0.5"});
  EXPECT_TRUE(shot.autopilot);
  EXPECT_DOUBLE_EQ(shot.reaction, 0.5);
}

TEST(CommandLine, FrameTimesGoWithWindowedRunsOnly) {
  EXPECT_EQ(parseOptions({"--frame-times", "t.txt"}).frameTimes, std::filesystem::path("t.txt"));
  Options shot = parseOptions({"--screenshot", "x.png", "--seconds", "2", "--frame-times", "t.txt"});
  EXPECT_EQ(shot.mode, Options::Mode::Window);
  EXPECT_EQ(shot.frameTimes, std::filesystem::path("t.txt"));
  // The clash with --headless is refused in either order, so the check cannot depend on which
  // option is read first. The last two rows give no value and an empty one.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--headless", "--frame-times", "t.txt"},
                                             {"--frame-times", "t.txt", "--headless"},
                                             {"store", "list", "--frame-times", "t.txt"},
                                             {"--frame-times"},
                                             {"--frame-times", ""}}) {
    std::ostringstream out, err;
    EXPECT_EQ(runCommandLine(args, out, err), 2) << args[0] << " " << args.back();
    EXPECT_NE(err.str().find("lumora: --frame-times"), std::string::npos) << err.str();
  }
}

TEST(CommandLine, WindowSizesGoWithWindowedRunsOnly) {
  // Either case of x may separate the sides, and a side of 1 is accepted while the rows below
  // refuse 0.
  EXPECT_EQ(parseOptions({"--window", "1920x1080"}).window, (Options::Size{1920, 1080}));
  EXPECT_EQ(parseOptions({"--screenshot", "x.png", "--window", "1X1"}).window, (Options::Size{1, 1}));
  // Without the option the size stays unset, so a reader of the options can tell "not asked for"
  // from a given size.
  EXPECT_FALSE(parseOptions({}).window);
  // The rows cover a missing side, a zero or negative one, text after the second number, a side
  // too large, an absent or empty value, and modes that open no window.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--window", "1920"},
                                             {"--window", "1920x"},
                                             {"--window", "x1080"},
                                             {"--window", "0x1080"},
                                             {"--window", "1920x-1"},
                                             {"--window", "1920x1080px"},
                                             {"--window", "99999x10"},
                                             {"--window", ""},
                                             {"--window"},
                                             {"--headless", "--window", "8x8"},
                                             {"store", "list", "--window", "8x8"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(runCommandLine(args, out, err), 2) << args.back();
    EXPECT_NE(err.str().find("lumora: --window"), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace lumora::test
