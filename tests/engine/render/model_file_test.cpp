// Model files: every primitive builds a closed, outward-facing mesh where its part says, and a
// bad file is refused with the file, the part and what was expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/render/ModelFile.h"
#include "engine/scene/SceneLoader.h"
#include "support/CaseNames.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

// Parses under a fixed file name, so every expected message can begin with "models/m.json". Text
// that parses gives "(accepted)", which matches no row's message and so fails the row. Only
// LoadError is caught: any other exception escapes and fails the test.
std::string refusal(const std::string& text) {
  try {
    parseModel(text, "models/m.json");
  } catch (const LoadError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(ModelFile, EveryShapeFacesOutwardInsideItsBox) {
  for (const char* shape : {"box", "cylinder", "cone", "sphere", "wedge"}) {
    ModelData m = parseModel(
        std::string(R"({"parts": [{"shape": ")") + shape +
            R"(", "size": [2, 4, 6], "position": [10, 0, 0], "rotation": [0, 90, 0], "color": [0.5, 0.25, 1]}]})",
        "m.json");
    std::vector<MeshVertex> mesh = buildMesh(m);
    ASSERT_FALSE(mesh.empty()) << shape;
    // Three vertices in a row make one triangle, without an index list. The triangle loop below
    // reads i + 1 and i + 2, so a stray vertex has to stop the test here.
    ASSERT_EQ(mesh.size() % 3, 0u) << shape;
    Vec3 centre{10, 0, 0};
    for (const MeshVertex& v : mesh) {
      Vec3 d = v.position - centre;
      // Turned 90° about y: the part's x (2 across) lies along world z, its z (6) along -x.
      EXPECT_LE(std::fabs(d.x), 3.001f) << shape;
      // The turn is about y, so height keeps its own axis: half of 4 is 2. The extra 0.001 allows
      // for rounding in the rotation.
      EXPECT_LE(std::fabs(d.y), 2.001f) << shape;
      EXPECT_LE(std::fabs(d.z), 1.001f) << shape;
      EXPECT_NEAR(v.normal.length(), 1, 1e-4f) << shape;
      EXPECT_EQ(v.color, (Vec3{0.5f, 0.25f, 1})) << shape;
    }
    // Each face's normal points away from a point inside the part (all shapes are convex; the
    // point is off the middle, which lies on the wedge's slope).
    Vec3 inside = centre + Quat::euler(0, 90, 0) * Vec3{0, -1.0f / 6, -1.0f / 6}.scaled({2, 4, 6});
    // Before turning, the inside point's offset scales to (0, -2/3, -1), well within half sizes of
    // 1, 2 and 3.
    for (std::size_t i = 0; i < mesh.size(); i += 3) {
      Vec3 mid = (mesh[i].position + mesh[i + 1].position + mesh[i + 2].position) / 3;
      // A curved shape may give a triangle's corners different normals, so their average stands
      // for the whole face. The dot product must be strictly positive: a face turned inward gives
      // a negative value.
      Vec3 n = (mesh[i].normal + mesh[i + 1].normal + mesh[i + 2].normal).normalized();
      EXPECT_GT(dot(n, mid - inside), 0) << shape << " triangle " << i / 3;
    }
  }
}

TEST(ModelFile, DefaultsAreWhiteAtTheOrigin) {
  ModelData m = parseModel(R"({"parts": [{"shape": "box", "size": [1, 1, 1]}]})", "m.json");
  ASSERT_EQ(m.parts.size(), 1u);
  EXPECT_EQ(m.parts[0].position, Vec3{});
  EXPECT_EQ(m.parts[0].color, Vec3::one());
  // A box has 6 faces of 2 triangles with 3 vertices each, and no vertices are shared: 6 * 2 * 3 =
  // 36.
  EXPECT_EQ(buildMesh(m).size(), 36u);
}

// One refused file, used by both tables below. The message is only a prefix, so a row can leave
// out details that follow it, such as the parser's own wording.
struct BadModel {
  std::string text;
  std::string message;  // the whole message starts with this
  // GoogleTest finds this by argument lookup when it prints a parameter. The text is cut to 80
  // characters because one row is 200000 brackets long.
  friend void PrintTo(const BadModel& c, std::ostream* os) { *os << ::testing::PrintToString(c.text.substr(0, 80)); }
};

/// A row's name: its index and the message without the file's name ("3_part_1_size_missing").
std::string nameOf(const ::testing::TestParamInfo<BadModel>& row) {
  // Cuts after the first ": ", so "models/m.json: is empty" becomes "is empty". Each row's message
  // needs that separator: without it, find gives npos, npos + 2 wraps to 1, and just the first
  // letter is dropped. The view points into the row, which outlives this call.
  std::string_view message = row.param.message;
  return caseName(row.index, message.substr(message.find(": ") + 2));
}

// Parts are counted from 1 in messages, so the pyramid, second in its list, is "part 2". Apart
// from the broken JSON, these rows are well-formed JSON with a wrong shape, field or value.
const std::vector<BadModel> kBadModels = {
    {R"({"parts": [)", "models/m.json: not valid JSON"},
    {R"([1, 2])", "models/m.json: expected an object {\"parts\": [...]}"},
    {R"({"parts": [{"shape": "box", "size": [1, 1, 1]}, {"shape": "pyramid", "size": [1, 1, 1]}]})",
     "models/m.json: part 2: \"shape\": unknown primitive 'pyramid' (expected box, cylinder, cone, sphere or wedge)"},
    {R"({"parts": [{"shape": "box", "size": [1, -1, 1]}]})", "models/m.json: part 1: \"size\": expected sizes >= 0"},
    {R"({"parts": [{"shape": "box"}]})", "models/m.json: part 1: \"size\": missing"},
    {R"({"parts": [{"shape": "box", "size": [1, 1]}]})",
     "models/m.json: part 1: \"size\": expected a list of three numbers"},
    {R"({"parts": [{"shape": "box", "size": [1, 1, 1], "color": [2, 0, 0]}]})",
     "models/m.json: part 1: \"color\": expected red, green, blue each 0..1"},
    {R"({"parts": [{"shape": "box", "size": [1, 1, 1], "colour": [1, 0, 0]}]})",
     "models/m.json: part 1: unknown field \"colour\""},
    {R"({"parts": [7]})", "models/m.json: part 1: expected an object"},
};

class ModelFileBad : public ::testing::TestWithParam<BadModel> {};

TEST_P(ModelFileBad, RefusesBadFilesNamingFileAndPart) {
  const BadModel& c = GetParam();
  std::string got = refusal(c.text);
  // Searching backwards from position 0 can match only at the very start, so this gives 0 exactly
  // when the message begins with the expected text and npos otherwise.
  EXPECT_EQ(got.rfind(c.message, 0), 0u) << c.text << "\n  got: " << got;
}

// GoogleTest needs unique names within a suite; the index at the front of each name keeps rows
// with equal messages apart.
INSTANTIATE_TEST_SUITE_P(ModelFile, ModelFileBad, ::testing::ValuesIn(kBadModels), nameOf);

std::vector<BadModel> hostileModels() {
  // Repeats one part with commas between, not after: parts(3, "{}") gives {"parts": [{}, {}, {}]}.
  auto parts = [](int count, const std::string& part) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? ", " : "") + part;
    return R"({"parts": [)" + list + "]}";
  };
  // The numbers fail at different stages: 1e400 is too big for a double and stops the JSON parser,
  // while 1e39 fits a double but not a float, and 3e38 fits even a float, so those two reach the
  // 1e6 limit. 10001 parts is one past the allowed count; 500 is under it, so each part is
  // examined and adds its own problems.
  return {
      {"", "models/m.json: is empty (expected JSON)"},
      {std::string(100000, '[') + std::string(100000, ']'),
       "models/m.json: lists and objects nest more than 100 levels deep"},
      {R"({"parts": [{"shape": "box", "size": [1e400, 1, 1]}]})",
       "models/m.json: not valid JSON: number overflow parsing '1e400'"},
      {R"({"parts": [{"shape": "box", "size": [NaN, 1, 1]}]})", "models/m.json: not valid JSON: parse error"},
      {R"({"parts": [{"shape": "sphere", "size": [1e38, 1e38, 1e38]}]})",
       "models/m.json: part 1: \"size\": expected numbers of at most 1e6 in size"},
      {R"({"parts": [{"shape": "box", "size": [1, 1, 1], "position": [0, -3e38, 0]}]})",
       "models/m.json: part 1: \"position\": expected numbers of at most 1e6 in size"},
      {R"({"parts": [{"shape": "box", "size": [1, 1, 1], "rotation": [0, 0, 1e39]}]})",
       "models/m.json: part 1: \"rotation\": expected numbers of at most 1e6 in size"},
      {"{\"parts\": [{\"shape\": \"b\xC3\x28x\"}]}",
       "models/m.json: not valid JSON: parse error at line 1, column 25: syntax error while parsing value - invalid "
       "string: ill-formed UTF-8 byte; last read: '\"b\\xC3('"},
      {R"({"parts": [{"shape": "\u001b[31mbox", "size": [1, 1, 1]}]})",
       "models/m.json: part 1: \"shape\": unknown primitive '\\x1B[31mbox'"},
      {R"({"parts": {"shape": "box"}})", "models/m.json: expected an object {\"parts\": [...]}"},
      {parts(10001, "{}"), "models/m.json: 10001 parts, more than the 10000 a model may have"},
      {parts(500, "{}"), "models/m.json: part 1: \"shape\": expected one of"},
  };
}

class ModelFileHostile : public ::testing::TestWithParam<BadModel> {};

TEST_P(ModelFileHostile, RefusesHostileFilesWithOneLine) {
  const BadModel& c = GetParam();
  std::string got = refusal(c.text);
  EXPECT_EQ(got.rfind(c.message, 0), 0u) << c.text.substr(0, 80) << "\n  got: " << got.substr(0, 300);
  // Twenty line breaks allow twenty-one lines: twenty problems and the closing count. The row of
  // 500 empty parts is the one that puts this to the test.
  EXPECT_LE(std::count(got.begin(), got.end(), '\n'), 20) << "at most twenty problems and a count of the rest";
  // Control and broken UTF-8 bytes from the file must appear spelled out, as in \x1B, and not raw,
  // where they could change a terminal's colours or garble a log.
  EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](char ch) { return ch == '\x1B' || ch == '\xC3'; })) << got;
}

INSTANTIATE_TEST_SUITE_P(ModelFile, ModelFileHostile, ::testing::ValuesIn(hostileModels()), nameOf);

TEST(ModelFile, LoadsOnlyPlainNamesFromTheModelsFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "models");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(dir.path() / "models" / "cube.json") << R"({"parts": [{"shape": "box", "size": [1, 1, 1]}]})";
  EXPECT_EQ(loadModelFile(dir.path(), "cube").parts.size(), 1u);
  EXPECT_THROW(loadModelFile(dir.path(), "missing"), LoadError);
  // This path leads back to the cube.json that exists, so the refusal has to come from the name
  // itself and not from a missing file.
  EXPECT_THROW(loadModelFile(dir.path(), "../models/cube"), LoadError);
  // The folder carries the exact name the loader looks for, so a check for mere existence would
  // let it through.
  std::filesystem::create_directories(dir.path() / "models" / "folder.json");
  try {
    loadModelFile(dir.path(), "folder");
    ADD_FAILURE() << "a folder was read as a model";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()), (dir.path() / "models" / "folder.json").string() + ": is a folder, not a file");
  }
}

}  // namespace
}  // namespace lumora::test
