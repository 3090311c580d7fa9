// Run files: what is written reads back the same, and every kind of damage is refused with a
// message saying where and what.
#include "replay/RunFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "FormerFormat.h"
#include "engine/random/Random.h"
#include "support/CaseNames.h"

namespace lumora::test {
namespace {

RunStart startOf() {
  RunStart s;
  s.scene = "ProvingGround";
  s.level = 3;
  s.clock = {12.5, 0.01, 750, 600};
  s.random = Random(42).state();
  s.input.horizontal = 0.25f;
  s.carPosition = {1, 2, 3};
  s.backfire = std::array<float, 2>{500, 0};
  s.spawners = {{RunSpawner::Kind::Snowman, true, 2, 0, 17.5, std::nullopt, 0},
                {RunSpawner::Kind::Present, false, 0, 1, 0, 1, 1}};
  return s;
}

// A file of format 1, which began at the game's launch: its header, then frames as format 2
// writes them (the same when no dt is exactly a 32-bit float and no input changes), and the end
// record without a checksum.
std::string formatOne(const std::vector<RunFrame>& frames, const RunEnd& end) {
  std::string out = formerHeader(42, "ProvingGround", {});
  std::string body;
  RunWriter w(body);
  RunHeader h{thisBuild(), 0, "ProvingGround", {}, startOf()};
  w.header(h);
  const std::size_t headerSize = body.size();
  for (const RunFrame& f : frames) w.frame(f);
  RunWriter::endRecord(body, end);
  return out + body.substr(headerSize);
}

struct Sample {
  RunHeader header{thisBuild(), 0, "ProvingGround", {{"vaikeus", 3}, {"odd", std::nanf("")}}, startOf()};
  std::vector<RunFrame> frames;
  RunEnd end;

  Sample() {
    RunFrame still;  // all defaults: written as flags alone
    RunFrame steering;
    steering.dt = 0.0123;
    steering.width = 800;
    steering.input.keys[1] = true;
    steering.input.horizontalTarget = -0.5f;
    steering.input.pointer = {10, 20};
    steering.input.down[0] = true;
    steering.calls = {{"Canvas/Menu/Play", 2, "Button", "click", std::nullopt},
                      {"Canvas/Settings/Volume", 0, "Slider", "setValue", -12.5f}};
    steering.placements = {{{1, 2, 3}, {0, 0.6f, 0, 0.8f}}, {{1, 2, 4}, {0, 0, 0, 1}}};
    frames = {still, steering, steering, still};
    end = {"ProvingGround", 3, 1, 4, 123, {{1, 2, 4}, {0, 0, 0, 1}}, {{"car", {1, 0, 0}, {{0, 1, 0}, {}}, {2, 2, 2}}}};
  }

  // Writes the sample as it stands at the call, so a test changes fields first and calls this
  // after. A new writer each time means no frame is compared with one from an earlier call. The
  // end record is appended to the same string by a static function, after the last frame.
  std::string bytes() const {
    std::string out;
    RunWriter w(out);
    w.header(header);
    for (const RunFrame& f : frames) w.frame(f);
    RunWriter::end(out, end);
    return out;
  }
};

struct Read {
  RunHeader header;
  std::vector<RunFrame> frames;
  RunEnd end;
};

// Reads in the file's own order: header, frames until nextFrame gives false, then the end. Nothing
// is caught here, so a refusal at any stage reaches the caller as an exception.
Read readAll(const std::string& bytes) {
  std::istringstream in(bytes);
  RunReader r(in);
  Read got;
  got.header = r.header();
  RunFrame f;
  while (r.nextFrame(f)) got.frames.push_back(f);
  got.end = r.end();
  return got;
}

TEST(RunFile, WhatIsWrittenReadsBackTheSame) {
  Sample s;
  Read got = readAll(s.bytes());
  ASSERT_TRUE(got.header.start);
  EXPECT_TRUE(*got.header.start == *s.header.start) << "the run's start reads back as it was";
  EXPECT_EQ(got.header.startScene, "ProvingGround");
  ASSERT_EQ(got.header.store.size(), 2u);
  EXPECT_TRUE(std::isnan(got.header.store["odd"])) << "saved values come back exactly";
  ASSERT_EQ(got.frames.size(), s.frames.size());
  for (std::size_t i = 0; i < s.frames.size(); ++i) {
    const RunFrame &a = s.frames[i], &b = got.frames[i];
    EXPECT_EQ(a.dt, b.dt) << i;
    EXPECT_EQ(a.width, b.width) << i;
    EXPECT_TRUE(a.input == b.input) << "frame " << i << ": an unchanged frame keeps the input before it";
    ASSERT_EQ(a.calls.size(), b.calls.size()) << i;
    for (std::size_t c = 0; c < a.calls.size(); ++c) {
      EXPECT_EQ(a.calls[c].path, b.calls[c].path);
      EXPECT_EQ(a.calls[c].ordinal, b.calls[c].ordinal);
      EXPECT_EQ(a.calls[c].argument, b.calls[c].argument);
    }
    EXPECT_EQ(a.placements, b.placements) << i;
  }
  EXPECT_EQ(got.end.score, 123);
  EXPECT_EQ(got.end.firstFrame, 1u);
  ASSERT_EQ(got.end.car.size(), 1u);
  EXPECT_EQ(got.end.car[0].model, "car");
  // A frame with nothing new costs its tag and its flags, however long the game has run.
  const std::size_t before = s.bytes().size();
  s.frames.push_back(s.frames.back());
  ++s.end.frames;
  EXPECT_EQ(s.bytes().size() - before, 2u);
}

// A key put in the store by hand that the reader would refuse (not text, or longer than any
// name) is left out of the header, so that the game's own runs stay readable.
TEST(RunFile, SavedKeysNoGameReadsAreLeftOutOfTheHeader) {
  Sample s;
  s.header.store = {{"vaikeus", 3}, {"\xff\xfe", 1}, {std::string(2000, 'k'), 2}};
  EXPECT_EQ(readAll(s.bytes()).header.store, (std::map<std::string, float>{{"vaikeus", 3}}));
}

/// One kind of damage: how the sample is made into the damaged file, and what the refusal says.
struct Damage {
  const char* fault;
  std::function<std::string(Sample&)> make;
  const char* message;
  // GoogleTest finds this by argument lookup and prints the fault's words instead of the raw bytes
  // of the struct.
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.fault; }
};

std::vector<Damage> damages() {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  auto written = [](const std::function<void(Sample&)>& change) {
    return [change](Sample& s) {
      change(s);
      return s.bytes();
    };
  };
  return {
      {"another kind of file", [](Sample& s) { return "GIF89a" + s.bytes(); }, "not a Lumora run file"},
      {"a later format",
       [](Sample& s) {
         std::string b = s.bytes();
         b[8] = 9;
         return b;
       },
       "a run file of format 9"},
      {"another build", written([](Sample& s) { s.header.build = "lumora 0.1 (other)"; }),
       "recorded by lumora 0.1 (other)"},
      // Text from a file reaches a terminal in printable form only.
      {"a build name that would colour a terminal", written([](Sample& s) { s.header.build = "lumora \x1b[31mred"; }),
       "recorded by lumora \\x1B[31mred; this is"},
      {"a build name past any real one", written([](Sample& s) { s.header.build.assign(5000, 'x'); }),
       "a build name of 5000 bytes"},
      {"cut short", [](Sample& s) { return s.bytes().substr(0, 60); }, "the file ends early"},
      {"a start scene that is a path", written([](Sample& s) { s.header.start->scene = "../../etc/x"; }),
       "is not a scene name"},
      {"a frame of no number", written([](Sample& s) { s.frames[1].dt = std::nan(""); }), "not finite"},
      {"a frame of negative time", written([](Sample& s) { s.frames[1].dt = -1; }), "negative time"},
      {"a frame of days", written([](Sample& s) { s.frames[1].dt = 1e6; }), "longer than any frame plays"},
      {"a frame past any number of seconds", written([](Sample& s) { s.frames[1].dt = 1e300; }),
       "longer than any frame plays"},
      {"an operation called, as no player can", written([](Sample& s) {
         s.frames[1].calls = {{"Spawners", 0, "SnowmanSpawner", "SpawnUkko1", std::nullopt}};
       }),
       "a call no player can make (SnowmanSpawner.SpawnUkko1)"},
      {"a press of whatever button comes first", written([](Sample& s) {
         s.frames[1].calls = {{"", 0, "Button", "click", std::nullopt}};
       }),
       "a call no player can make"},
      {"a byte changed after it was written",
       [](Sample& s) {
         std::string b = s.bytes();
         b[b.size() - 20] ^= 1;
         return b;
       },
       "the checksum does not match"},
      {"an axis pushed past full", written([](Sample& s) { s.frames[1].input.horizontalTarget = 2; }), "outside -1..1"},
      {"a pointer at no place", written([](Sample& s) { s.frames[1].input.pointer.x = nan; }), "not finite"},
      {"a display of no size", written([](Sample& s) { s.frames[1].width = 0; }), "display size"},
      {"calls past any frame's", written([](Sample& s) { s.frames[1].calls.assign(300, s.frames[1].calls[0]); }),
       "too many calls"},
      {"a car at no place", written([](Sample& s) { s.frames[1].placements[0].position.y = nan; }), "not finite"},
      {"a record of no kind",
       [](Sample& s) {
         std::string b = s.bytes();
         b[b.rfind('E', b.size() - 60)] = 'Q';
         return b;
       },
       "expected a frame or the end"},
      {"a level that is none", written([](Sample& s) { s.end.level = 7; }), "speed level outside 1..4"},
      {"fewer frames than the end says", written([](Sample& s) { s.end.frames = 9; }), "the end says 9 frames"},
      {"a run beginning after the last frame", written([](Sample& s) { s.end.firstFrame = 4; }),
       "begins after the last frame"},
      {"a car model that is a path", written([](Sample& s) { s.end.car[0].model = "../../../dev/zero"; }),
       "is not a model name"},
      {"bytes after the end", [](Sample& s) { return s.bytes() + "x"; }, "more after the end record"},
  };
}

// Runs kept before the checksum (format 1) read as they did, and a frame the window measured
// longer than the world plays is read as the part of it that the world plays.
TEST(RunFile, AFileOfTheFormatBeforeTheChecksumStillReads) {
  Sample s;
  s.frames[1].dt = 2.6;
  for (RunFrame& f : s.frames) f.input = {};
  std::string b = formatOne(s.frames, s.end);
  Read got = readAll(b);
  EXPECT_EQ(got.header.seed, 42u);
  EXPECT_FALSE(got.header.start);
  EXPECT_EQ(got.end.score, 123);
  EXPECT_EQ(got.frames[1].dt, RunLimits::kLongestFrame);
  EXPECT_THROW(readAll(b + "12345678"), RunFileError) << "format 1 has no checksum to end with";
}

class RunFileDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(RunFileDamage, IsRefusedSayingWhat) {
  const Damage& damage = GetParam();
  Sample s;
  std::string bytes = damage.make(s);
  try {
    readAll(bytes);
    // Reached only if the whole file was read without an exception. An exception of another type
    // is not caught below and fails the test as well.
    ADD_FAILURE() << damage.fault << ": accepted";
  } catch (const RunFileError& e) {
    // The expected words may stand anywhere in the message, which leaves room for the place of the
    // damage.
    EXPECT_NE(std::string(e.what()).find(damage.message), std::string::npos) << damage.fault << ": " << e.what();
  }
}

// Test names come from the fault texts and must be unique, so no two rows may share one.
INSTANTIATE_TEST_SUITE_P(RunFile, RunFileDamage, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage>& row) { return caseName(row.param.fault); });

}  // namespace
}  // namespace lumora::test
