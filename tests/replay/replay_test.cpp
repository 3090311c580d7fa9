// Every game is recorded; the best run of each track and level is kept, played again by verify
// and replay, copied out and in by the runs commands, and drives a ghost in later games. All on
// the proving ground, whose car drives straight into a wall unless it is steered off the road.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "FormerFormat.h"
#include "engine/render/Model.h"
#include "engine/scene/World.h"
#include "game/Components.h"
#include "program/Cli.h"
#include "replay/Ghost.h"
#include "replay/KeptRuns.h"
#include "replay/Recorder.h"
#include "replay/RunFile.h"
#include "support/FaultyDisk.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

// The bytes of a run file with its checksum made anew, as someone editing it on purpose would.
std::string resealed(std::string bytes) {
  bytes.resize(bytes.size() - 8);
  RunChecksum sum;
  sum.add(bytes.data(), bytes.size());
  RunWriter::appendChecksum(bytes, sum);
  return bytes;
}

Result lumora(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = runCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

constexpr const char* kStraight = "1 key Space\n";
// Steered a little aside: the wall is a little farther, and the run scores a little more.
constexpr const char* kAslant = "1 key Space\n1 axis Horizontal 1\n1.6 axis Horizontal 0\n";

struct Games {
  TempDir dir;
  fs::path data = dir.path() / "data";
  fs::path kept = data / "runs" / "ProvingGround-2.run";

  Result play(const std::string& script, std::vector<std::string> more = {}) {
    std::ofstream(dir.path() / "input.txt") << script;
    std::vector<std::string> args{"--headless", "--scene",    "ProvingGround",
                                  "--seed",     "5",          "--seconds",
                                  "12",         "--input",    (dir.path() / "input.txt").string(),
                                  "--data-dir", data.string()};
    args.insert(args.end(), more.begin(), more.end());
    return lumora(args);
  }
  nlohmann::json list() { return nlohmann::json::parse(lumora({"runs", "list", "--data-dir", data.string()}).out); }
  std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path write(const std::string& name, const std::string& bytes) {
    fs::path f = dir.path() / name;
    std::ofstream(f, std::ios::binary) << bytes;
    return f;
  }
};

TEST(Runs, TheBestRunIsKeptAndVerifiesAndOnlyABetterOneReplacesIt) {
  Games g;
  ASSERT_EQ(g.play(kStraight).status, 0);
  nlohmann::json first = g.list();
  ASSERT_EQ(first.size(), 1u) << first;
  EXPECT_EQ(first[0]["id"], "ProvingGround-2");
  EXPECT_EQ(first[0]["level"], 2);
  const double lower = first[0]["score"];

  ASSERT_EQ(g.play(kAslant).status, 0);
  const double higher = g.list()[0]["score"];
  EXPECT_GT(higher, lower) << "a better run replaces the kept one";
  const std::string best = g.bytes(g.kept);

  ASSERT_EQ(g.play(kStraight).status, 0);
  EXPECT_EQ(g.bytes(g.kept), best) << "a worse run is dropped";
  EXPECT_EQ(fs::directory_iterator(g.data / "runs")->path(), g.kept) << "and leaves nothing beside it";

  Result v = lumora({"verify", g.kept.string()});
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(std::stod(v.out), higher);

  ASSERT_EQ(lumora({"store", "erase", "--data-dir", g.data.string()}).status, 0);
  EXPECT_TRUE(g.list().empty()) << "erasing the progress erases the kept runs";
}

TEST(Runs, VerifyCatchesAnEditedRunAndRefusesAMalformedOne) {
  Games g;
  ASSERT_EQ(g.play(kStraight).status, 0);
  const std::string good = g.bytes(g.kept);
  ASSERT_FALSE(good.empty());

  std::istringstream in(good);
  const RunEnd end = readRunEnd(in);
  // Rewrite the run with a higher claimed score: the frames are as played, the claim is not.
  const std::string frames = good.substr(0, good.rfind(std::string(1, 'E') + std::string("\x0d\0\0\0", 4)));
  std::string claim = frames;
  RunEnd inflated = end;
  inflated.score += 1000;
  RunWriter::end(claim, inflated);

  // Move the car in one recorded frame: the game played again puts it elsewhere.
  std::string moved = good;
  const float z = end.finalPlacement.position.z;  // only in the last frame and the end record
  std::string pattern(reinterpret_cast<const char*>(&z), 4);
  std::size_t at = moved.find(pattern);
  ASSERT_NE(at, std::string::npos);
  moved[at] ^= 1;
  // The car's look edited: the ghost would load a model that is not there.
  RunEnd renamed = end;
  ASSERT_FALSE(renamed.car.empty());
  renamed.car[0].model += "x";
  std::string relooked = frames;
  RunWriter::end(relooked, renamed);

  struct Row {
    const char* what;
    std::string bytes;
    int status;
    const char* message;
  };
  for (const Row& row : std::vector<Row>{
           {"as played", good, 0, ""},
           {"a score claimed that was not won", claim, 1, "the file claims"},
           {"a car moved by hand", resealed(moved), 1, "the file says"},
           {"a car moved, its checksum left", moved, 2, "the checksum does not match"},
           {"a car that looks like none driven", relooked, 1, "the car looks otherwise"},
           {"cut short", good.substr(0, good.size() / 2), 2, "the file ends early"},
           {"not a run at all", "hello", 2, "the file ends early"},
       }) {
    Result v = lumora({"verify", g.write("r.run", row.bytes).string()});
    EXPECT_EQ(v.status, row.status) << row.what << ": " << v.err;
    EXPECT_NE(v.err.find(row.message), std::string::npos) << row.what << ": " << v.err;
  }
  Result pipe = lumora({"verify", "/dev/zero"});
  EXPECT_EQ(pipe.status, 2) << "a device is no run file";
}

// A run holds only what a player can do. Operation calls of an input script (a snowman placed at
// will, in a game that has one) are none of it: the game keeps no run after one, and says so once;
// a file that holds one is refused, and a press of a control not shown then is a difference.
TEST(Runs, OnlyWhatAPlayerCanDoIsKeptOrPlayed) {
  Games g;
  Result called = g.play("0.5 call SnowmanSpawner.SpawnUkko1\n0.6 call SnowmanSpawner.SpawnUkko1\n1 key Space\n");
  EXPECT_EQ(called.status, 0) << called.err;
  EXPECT_FALSE(fs::exists(g.kept)) << "no run is kept after a call no player can make";
  const std::string said = "no run of this game is kept: it was played with a call of SnowmanSpawner.SpawnUkko1";
  EXPECT_NE(called.err.find(said), std::string::npos) << called.err;
  EXPECT_EQ(called.err.find(said), called.err.rfind(said)) << "said once";

  ASSERT_EQ(g.play(kStraight).status, 0);
  std::istringstream in(g.bytes(g.kept));
  RunReader reader(in);
  std::string bytes;
  RunWriter writer(bytes);
  writer.header(reader.header());
  RunFrame f;
  for (int i = 0; reader.nextFrame(f); ++i) {
    // The shop's close button, pressed while the shop is not open.
    if (i == 5) f.calls.push_back({"Canvas/ShopScreen/Close", 0, "Button", "click", std::nullopt});
    writer.frame(f);
  }
  RunWriter::end(bytes, reader.end());
  Result v = lumora({"verify", g.write("hidden.run", bytes).string()});
  EXPECT_EQ(v.status, 1) << v.err;
  EXPECT_NE(v.err.find("frame 5: presses Canvas/ShopScreen/Close, which is not there to press"), std::string::npos)
      << v.err;
}

// A run file holds its run alone: the best of many runs on the City, with presents, snowmen and
// elves placed and taken before it and during it, begins where the run begins, weighs what the
// run does, and verifies, however long the game went on before it.
TEST(Runs, AKeptRunBeginsAtItsStartAndVerifiesOnARealTrack) {
  Games g;
  std::string script;
  for (int t = 2; t < 120; t += 2) script += std::to_string(t) + " key Space\n";
  std::ofstream(g.dir.path() / "runs.txt") << script;
  Result played =
      lumora({"--headless", "--autopilot", "--reaction", "0.9", "--scene", "LumoraScene2", "--seed", "3", "--seconds",
              "120", "--input", (g.dir.path() / "runs.txt").string(), "--data-dir", g.data.string()});
  ASSERT_EQ(played.status, 0) << played.err;
  const fs::path kept = g.data / "runs" / "LumoraScene2-2.run";
  const std::string bytes = g.bytes(kept);
  std::istringstream in(bytes);
  RunReader reader(in);
  const RunHeader header = reader.header();
  ASSERT_TRUE(header.start);
  EXPECT_GT(header.start->clock.now, 4) << "the best run is not the game's first";
  EXPECT_EQ(header.start->spawners.size(), 3u);
  in.seekg(0);
  const RunEnd end = readRunEnd(in);
  EXPECT_LT(end.firstFrame, 3u) << "the file begins at the run";
  const double seconds = end.frames / 60.0;
  EXPECT_LT(static_cast<double>(bytes.size()), 4096 + 50e3 * seconds / 60) << "a run of " << seconds << " s";
  Result v = lumora({"verify", kept.string()});
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(std::stof(v.out), end.score);
}

// Every field of a run's start is held to what the game can be in before the run is played.
TEST(Runs, ARunStartTheGameCannotBeInIsRefused) {
  Games g;
  ASSERT_EQ(g.play(kStraight).status, 0);
  const std::string good = g.bytes(g.kept);
  auto rewritten = [&](const std::function<void(RunStart&)>& change) {
    std::istringstream in(good);
    RunReader reader(in);
    RunHeader h = reader.header();
    change(*h.start);
    std::string out;
    RunWriter writer(out);
    writer.header(h);
    RunFrame f;
    while (reader.nextFrame(f)) writer.frame(f);
    RunWriter::end(out, reader.end());
    return out;
  };
  struct Row {
    const char* fault;
    std::function<void(RunStart&)> change;
    const char* message;
  };
  for (const Row& row : std::vector<Row>{
           {"a level its progress does not choose", [](RunStart& s) { s.level = 4; }, "is not the one its saved"},
           {"another car", [](RunStart& s) { s.car = 3; }, "is not the chosen car"},
           {"a car off its spawn point", [](RunStart& s) { s.carPosition.x += 1; }, "does not stand where"},
           {"a clock owing steps", [](RunStart& s) { s.clock.owed = 0.5; }, "owing more than a fixed step"},
           {"a generator of no state", [](RunStart& s) { s.random.fill(0); }, "random generator"},
           {"a spawn point past the spawner's",
            [](RunStart& s) {
              s.spawners[0].spawning = true;
              s.spawners[0].point = 7;
              s.spawners[0].due = s.clock.now + 5;
            },
            "out of range"},
           {"a placement due in a minute",
            [](RunStart& s) {
              s.spawners[1].spawning = true;
              s.spawners[1].point = 0;
              s.spawners[1].due = s.clock.now + 60;
            },
            "due outside the next 9 seconds"},
           {"a pickup placed while the next is drawn",
            [](RunStart& s) {
              s.spawners[1].spawning = true;
              s.spawners[1].due = s.clock.now + 5;
              s.spawners[1].placedAt = 0;
            },
            "while its last one stands"},
           {"spawners of another scene", [](RunStart& s) { s.spawners.pop_back(); }, "not the spawners of"},
       }) {
    Result v = lumora({"verify", g.write("start.run", rewritten(row.change)).string()});
    EXPECT_EQ(v.status, 2) << row.fault << ": " << v.err;
    EXPECT_NE(v.err.find(row.message), std::string::npos) << row.fault << ": " << v.err;
  }
  Result same = lumora({"verify", g.write("same.run", rewritten([](RunStart&) {})).string()});
  EXPECT_EQ(same.status, 0) << "written again unchanged, it verifies: " << same.err;
}

// A run kept before files began at their run (format 1: the whole game from its launch, no
// checksum) still verifies, races as a ghost and imports. The fuzzing seed of the run reader is
// such a run's frames, after the header its target writes.
TEST(Runs, ARunKeptInTheFormerFormatStillVerifiesRacesAndImports) {
  Games g;
  std::string v1 = formerHeader(1, "ProvingGround", {{"vaikeus", 2}});
  v1 += g.bytes(fs::path(LUMORA_REAL_ASSETS) / ".." / "tests" / "fuzz" / "corpus" / "run" / "proving-ground-run");
  const fs::path file = g.write("former.run", v1);
  Result v = lumora({"verify", file.string()});
  EXPECT_EQ(v.status, 0) << v.err;
  std::istringstream in(v1);
  GhostRun ghost = readGhostRun(in);
  EXPECT_GT(ghost.path.size(), 50u);
  EXPECT_EQ(ghost.every, 1u) << "format 1 keeps every fixed step's placement";
  Result imported = lumora({"runs", "import", file.string(), "--data-dir", g.data.string()});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(g.bytes(g.kept), v1) << "kept as it was";
}

TEST(Runs, ExportAndImportCopyAKeptRunOutAndInOnlyWhenItIsBetter) {
  Games g;
  ASSERT_EQ(g.play(kStraight).status, 0);
  const std::string d = g.data.string();
  fs::path out = g.dir.path() / "best.run";
  ASSERT_EQ(lumora({"runs", "export", "ProvingGround-2", out.string(), "--data-dir", d}).status, 0);
  EXPECT_EQ(g.bytes(out), g.bytes(g.kept));

  Result again = lumora({"runs", "import", out.string(), "--data-dir", d});
  EXPECT_EQ(again.status, 1) << "a run no better than the kept one is not imported";
  EXPECT_NE(again.err.find("does not beat"), std::string::npos) << again.err;

  ASSERT_EQ(lumora({"store", "erase", "--data-dir", d}).status, 0);
  Result in = lumora({"runs", "import", out.string(), "--data-dir", d});
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(g.bytes(g.kept), g.bytes(out));

  std::string edited = g.bytes(out);
  edited[edited.size() / 2] ^= 0x40;
  ASSERT_EQ(lumora({"store", "erase", "--data-dir", d}).status, 0);
  EXPECT_NE(lumora({"runs", "import", g.write("edited.run", edited).string(), "--data-dir", d}).status, 0);
  EXPECT_TRUE(g.list().empty()) << "an edited run is not imported";

  Result outside = lumora({"runs", "export", "../../x", out.string(), "--data-dir", d});
  EXPECT_EQ(outside.status, 2) << "an id is never a path";
}

// An export that cannot be written whole fails and leaves nothing: not on a full disk, where a
// file of the same name stays as it was, and not into a pipe, which would hold the command up
// while nothing reads it, or take the run where nothing keeps it.
TEST(Runs, AnExportThatCannotBeWrittenWholeFailsAndLeavesNothingBehind) {
  Games g;
  ASSERT_EQ(g.play(kStraight).status, 0);
  const std::string d = g.data.string();
  const fs::path pipe = g.dir.path() / "pipe.run";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // so that an open for writing would not wait
  ASSERT_GE(reader, 0);
  Result piped = lumora({"runs", "export", "ProvingGround-2", pipe.string(), "--data-dir", d});
  close(reader);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "lumora: runs export: " + pipe.string() + ": cannot be written (it is not a plain file)\n");

  SmallDisk disk(256 << 10);
  if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
  const fs::path fresh = disk.path() / "new.run", old = disk.path() / "old.run";
  std::ofstream(old) << "an older run";
  disk.fill();
  for (const fs::path& to : {fresh, old}) {
    Result r = lumora({"runs", "export", "ProvingGround-2", to.string(), "--data-dir", d});
    EXPECT_EQ(r.status, 1) << to;
    EXPECT_EQ(r.err, "lumora: runs export: " + to.string() + ": cannot be written (No space left on device)\n");
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(disk.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"filling", "old.run"}));
  EXPECT_EQ(g.bytes(old), "an older run");
}

// FILE a link: the export is refused, and what the link points to stays as it was.
TEST(Runs, AnExportNeverWritesThroughALink) {
  Games g;
  ASSERT_EQ(g.play(kStraight).status, 0);
  const fs::path target = g.write("precious.txt", "precious"), link = g.dir.path() / "link.run";
  fs::create_symlink(target, link);
  Result r = lumora({"runs", "export", "ProvingGround-2", link.string(), "--data-dir", g.data.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it is a link"), std::string::npos) << r.err;
  EXPECT_EQ(g.bytes(target), "precious");
  EXPECT_TRUE(fs::is_symlink(link));
}

// A pipe planted as a kept run holds nothing up: the game ends, reads no ghost from it and keeps
// its own run in its place; runs list names what it cannot read. A file past any run's size is
// not read at all.
TEST(Runs, HostileKeptRunsHoldNothingUp) {
  Games g;
  fs::create_directories(g.data / "runs");
  ASSERT_EQ(mkfifo(g.kept.c_str(), 0600), 0);
  const fs::path big = g.data / "runs" / "LumoraScene-1.run";
  { std::ofstream out(big); }
  fs::resize_file(big, RunLimits::kLargestFile + 1);
  Result listed = lumora({"runs", "list", "--data-dir", g.data.string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.err.find("ProvingGround-2.run: is not a plain file; left out"), std::string::npos) << listed.err;
  EXPECT_NE(listed.err.find("LumoraScene-1.run: is larger than any run file"), std::string::npos) << listed.err;
  Result played = g.play(kStraight);  // it would hang at its end before
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_TRUE(fs::is_regular_file(g.kept)) << "the game's run replaces the pipe";
  ASSERT_EQ(mkfifo((g.data / "runs" / "LumoraScene2-3.run").c_str(), 0600), 0);
  EXPECT_EQ(lumora({"store", "erase", "--data-dir", g.data.string()}).status, 0);
  EXPECT_FALSE(fs::exists(g.data / "runs"));
}

TEST(Runs, TheKeptRunDrivesAGhostUnlessGhostsAreSwitchedOff) {
  Games g;
  ASSERT_EQ(g.play(kStraight).status, 0);
  // Ghosts, counted as the window would draw them, 1.4 s into a game that plays the kept run
  // again: a ghost, started whenever its run is read, drives exactly where the car does.
  auto ghostsIn = [&](float hidden) {
    TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    w.store->writeFloat("ghostsHidden", hidden);
    KeptRuns kept(g.data);
    std::ostringstream log;
    Recorder recorder(*w.world, RunHeader{thisBuild(), 5, "ProvingGround", {}, std::nullopt}, kept, log);
    w.world->loadSceneNow("ProvingGround");
    w.frames(60);
    w.input.pressKey(Key::Space);
    for (int i = 0; i < 24; ++i) {
      w.frames(1);
      if (i >= 10) kept.waitForKeeps();  // the kept run is read for the ghost on the keeper's thread
    }
    int n = 0;
    for (GameObject* o : w.world->objects()) {
      if (o->name() != "ghost" || !o->unlisted()) continue;
      ++n;
      // Drawn between the placements the run keeps: within a hand's breadth of the car.
      const Vec3 d = o->transform().position() - w.find("auto(Clone)")->transform().position();
      EXPECT_LT(std::sqrt(dot(d, d)), 0.1f);
    }
    return n;
  };
  EXPECT_EQ(ghostsIn(0), 1);
  EXPECT_EQ(ghostsIn(1), 0) << "switched off";
  nlohmann::json scene = nlohmann::json::parse(g.play(kStraight, {"--seconds", "1.4", "--dump-scene"}).out);
  for (const auto& o : scene) EXPECT_NE(o["name"], "ghost") << "no lookup finds the ghost, nor the scene's dump";
}

// Recording goes on after "Erase data" (which removes runs/ with the progress) and after runs/ is
// deleted by hand: the next best run is kept in a runs/ made again.
TEST(Runs, RecordingGoesOnAfterRunsIsErasedOrDeleted) {
  for (bool byHand : {false, true}) {
    Games g;
    TestWorld w(registerGameComponents, LUMORA_REAL_ASSETS);
    KeptRuns kept(g.data);
    std::ostringstream log;
    {
      Recorder recorder(*w.world, RunHeader{thisBuild(), 5, "ProvingGround", {}, std::nullopt}, kept, log);
      w.world->loadSceneNow("ProvingGround");
      w.frames(60);
      if (byHand) {
        fs::remove_all(g.data / "runs");
      } else {
        kept.eraseAll();
      }
      ASSERT_FALSE(fs::exists(g.data / "runs"));
      // A pointer moved in every frame: a block's worth of frames goes to the journal on the way.
      for (int i = 0; i < 5000; ++i) {
        w.input.setPointer({static_cast<float>(i % 7), 0});
        w.frames(1);
      }
      w.input.pressKey(Key::Space);
      w.frames(60 * 8);
    }
    EXPECT_TRUE(fs::exists(g.kept)) << (byHand ? "runs/ deleted by hand: " : "erased: ") << log.str();
    EXPECT_EQ(log.str(), "");
  }
}

TEST(Ghost, DrivesItsPathSeeThroughAndUnfoundByName) {
  TestWorld w({}, LUMORA_REAL_ASSETS);
  w.load(R"({"objects": [{"name": "Floor"}]})");
  Ghost ghost;
  std::vector<RunPlacement> path{{{0, 0, 1}, {}}, {{0, 0, 2}, {}}, {{0, 0, 3}, {}}};
  // A model these assets lack (a kept run put in runs/ by hand) is left out, not drawn.
  ghost.start(*w.world, path, {{"car", {1, 1, 1}, {{0, 1, 0}, {}}, {1, 1, 1}}, {"car_ree", {1, 1, 1}, {}, {1, 1, 1}}});
  ASSERT_TRUE(ghost.active());
  EXPECT_FALSE(w.find("ghost")) << "no name lookup finds the ghost";
  EXPECT_FALSE(w.find("ghost part"));
  GameObject* part = nullptr;
  for (GameObject* o : w.world->objects()) {
    if (o->name() == "ghost part") part = o;
  }
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::ranges::count_if(w.world->objects(), [](GameObject* o) { return o->name() == "ghost part"; }), 1);
  ASSERT_NE(part->get<Model>(), nullptr);
  EXPECT_EQ(part->get<Model>()->model, "car");
  EXPECT_LT(part->get<Model>()->opacity, 1);
  EXPECT_EQ(part->components().size(), 1u) << "a model and nothing else: it collides with nothing";
  EXPECT_EQ(part->transform().position().z, 1);
  EXPECT_EQ(part->transform().position().y, 1);
  ghost.step(*w.world);
  ghost.step(*w.world);
  EXPECT_EQ(part->transform().position().z, 3);
  ghost.step(*w.world);
  EXPECT_FALSE(ghost.active()) << "past its path's end it goes";
}

}  // namespace
}  // namespace lumora::test
