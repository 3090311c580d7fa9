// Scene and template files: a good file builds exactly what it says; a bad one is refused whole
// with a message naming the file, the object path and the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/ui/Widgets.h"
#include "support/CaseNames.h"
#include "support/Spy.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// A component with one field of every kind the loader reads.
class Everything : public Component {
 public:
  // The good-file test gives f, i and b the values 0.5, 7 and true, which differ from these
  // defaults, so a field the loader passed over would show up there.
  float f = 0;
  int i = 0;
  bool b = false;
  std::string text;
  Vec3 v;
  ObjectRef object;
  Ref<Text> label;
  TemplateRef tmpl;
  std::vector<ObjectRef> objects;
  std::vector<Binding> bindings;
  // These strings are the keys the JSON texts below use, and they come back in messages such as
  // "Everything.object: no object at ...". Renaming one means changing the scene texts and the
  // expected messages with it.
  static void describe(TypeBuilder<Everything>& t) {
    t.field("f", &Everything::f)
        .field("i", &Everything::i)
        .field("b", &Everything::b)
        .field("text", &Everything::text)
        .field("v", &Everything::v)
        .field("object", &Everything::object)
        .field("label", &Everything::label)
        .field("tmpl", &Everything::tmpl)
        .field("objects", &Everything::objects)
        .field("bindings", &Everything::bindings);
  }
};

// TestWorld takes this function as its set-up step, while the hostile suites call it on a registry
// of their own. The name given to add is what a scene writes as "type".
void registerTestTypes(Registry& r) {
  registerSpy(r);
  r.add<Everything>("Everything");
}

// Holder stands first in the file but refers to UI, UI/Label and Target, which come after it. The
// references can therefore be resolved only once the later objects are known, and a loader that
// resolved them while reading Holder would fail here.
TEST(Loader, BuildsEveryKindOfFieldAndResolvesReferencesWithinTheFile) {
  TestWorld w(registerTestTypes);
  w.load(R"({"objects": [
    {"name": "Holder", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [{"type": "Everything",
      "f": 0.5, "i": 7, "b": true, "text": "Highscore   ", "v": [1, 2, 3],
      "object": "UI/Label", "label": "UI/Label", "tmpl": "gift", "objects": ["UI", "UI/Label", null],
      "bindings": [{"target": "Target", "call": "Spy.set", "arg": 4}, {"target": "Target", "call": "Spy.ping"}]}]},
    {"name": "UI", "children": [{"name": "Label", "components": [{"type": "Text", "text": "2"}]}]},
    {"name": "Target", "components": [{"type": "Spy"}]}
  ]})");
  auto& e = w.component<Everything>("Holder");
  EXPECT_EQ(e.f, 0.5f);
  EXPECT_EQ(e.i, 7);
  EXPECT_TRUE(e.b);
  EXPECT_EQ(e.text, "Highscore   ");
  EXPECT_EQ(e.v, (Vec3{1, 2, 3}));
  // "object" and "label" are given the same path, UI/Label. The declared type of the field decides
  // what it yields: an ObjectRef gets the object itself, a Ref<Text> gets the Text component on
  // it.
  EXPECT_EQ(e.object->name(), "Label");
  ASSERT_TRUE(e.label);
  EXPECT_EQ(e.label->text, "2");
  EXPECT_EQ(e.tmpl.name(), "gift");
  ASSERT_EQ(e.objects.size(), 3u);
  EXPECT_EQ(e.objects[0]->name(), "UI");
  // A null in a list of references is kept as an empty reference in its place, so the size is 3
  // and the entries before it keep their indexes.
  EXPECT_FALSE(e.objects[2]);
  // Firing runs both bindings on Target's Spy. Spy.set passes on the 4 from "arg", and Spy.ping
  // accounts for the single call. That calls is 1 and not 2 shows that set is not counted.
  for (const Binding& b : e.bindings) b.fire();
  EXPECT_EQ(w.component<Spy>("Target").value, 4);
  EXPECT_EQ(w.component<Spy>("Target").calls, 1);
  // The tolerance tells degrees from radians: 90 degrees gives x = 1, whereas 90 taken as radians
  // would give sin(90), about 0.89.
  Vec3 fwd = w.object("Holder").transform().forward();
  EXPECT_NEAR(fwd.x, 1, 1e-6) << "rotation is Euler degrees: 90 about y faces +x";
}

struct BadFile {
  const char* what;
  const char* scene;
  std::vector<std::string> expected;  // fragments of the message, each must appear
  // googletest finds this friend through the argument's type and uses it when it prints a
  // parameter, so a failing case shows its description instead of a dump of the struct's bytes.
  friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }
};

// Each row needs a distinct description, since the test's name is made from it. Most rows hold one
// fault; "bad vector and unknown key" and "several problems at once" hold two and expect both
// messages, so a loader that stopped at the first fault would fail them. The "wrong value type"
// row nests A under P to show that the message gives the whole path, P/A.
const std::vector<BadFile> kBadFiles = {
    {"not JSON", R"({"objects": [)", {"inline.json: not valid JSON"}},
    {"no object list", R"({"things": []})", {"inline.json: expected {\"objects\": [...]}"}},
    {"unknown component",
     R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     {"inline.json: A: unknown component type \"Nope\""}},
    {"unknown field",
     R"({"objects": [{"name": "A", "components": [{"type": "Spy", "valu": 1}]}]})",
     {"inline.json: A: Spy: unknown field \"valu\""}},
    {"wrong value type",
     R"({"objects": [{"name": "P", "children": [{"name": "A", "components": [{"type": "Spy", "value": "1"}]}]}]})",
     {"inline.json: P/A: Spy.value: expected a number, got a text"}},
    {"dangling reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Everything", "object": "Nowhere/X"}]}]})",
     {"inline.json: A: Everything.object: no object at \"Nowhere/X\" in this file"}},
    {"reference to an object lacking the component",
     R"({"objects": [{"name": "A", "components": [{"type": "Everything", "label": "A"}]}]})",
     {"A: Everything.label: \"A\" carries no Text"}},
    {"binding to a missing operation",
     R"({"objects": [{"name": "A", "components": [{"type": "Everything", "bindings": [{"target": "A", "call": "Spy.pong"}]}]}]})",
     {"Everything.bindings: [0]: \"call\": Spy has no operation \"pong\""}},
    {"binding target without the type",
     R"({"objects": [{"name": "A", "components": [{"type": "Everything", "bindings": [{"target": "A", "call": "Spy.ping"}]}]}]})",
     {"Everything.bindings: [0]: \"A\" carries no Spy"}},
    {"argument for an operation that takes none",
     R"({"objects": [{"name": "A", "components": [{"type": "Spy"}, {"type": "Everything", "bindings": [{"target": "A", "call": "Spy.ping", "arg": 1}]}]}]})",
     {"\"arg\": Spy.ping takes no argument"}},
    {"missing template",
     R"({"objects": [{"template": "nothing-here"}]})",
     {"templates/nothing-here.json: cannot be read"}},
    {"template name that leaves its folder",
     R"({"objects": [{"name": "A", "components": [{"type": "Everything", "tmpl": "../scenes/First"}]}]})",
     {"Everything.tmpl: expected a template name"}},
    {"bad vector and unknown key",
     R"({"objects": [{"name": "A", "position": [1, 2], "colour": 3}]})",
     {"A: \"position\": expected a list of three numbers", "A: unknown key \"colour\""}},
    {"ambiguous path",
     R"({"objects": [{"name": "A"}, {"name": "A"}, {"name": "B", "components": [{"type": "Everything", "object": "A"}]}]})",
     {"\"A\" is ambiguous"}},
    {"several problems at once",
     R"({"objects": [{"name": "A", "components": [{"type": "Spy", "value": true}, {"type": "Everything", "object": "Z"}]}]})",
     {"Spy.value: expected a number, got a boolean", "Everything.object: no object at \"Z\""}},
};

// The fixture adds nothing of its own; it exists to give TEST_P its parameter type.
class LoaderBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(LoaderBadFile, RefusesABadFileWholeWithEveryProblemLocated) {
  const BadFile& c = GetParam();
  TestWorld w(registerTestTypes);
  // A good scene has to be standing before the bad text is loaded, or the checks at the end would
  // have nothing to find intact.
  w.world->loadSceneNow("First");
  try {
    w.load(c.scene);
    // Reached only when load returns without throwing. ADD_FAILURE records the failure and carries
    // on, so the state of the world is still checked below. An exception of another type is not
    // caught here and fails the test through googletest.
    ADD_FAILURE() << c.what << ": the file was accepted";
  } catch (const LoadError& e) {
    std::string message = e.what();
    // Fragments are searched for one by one, so neither their order in the message nor the text
    // between them matters.
    for (const std::string& fragment : c.expected) {
      EXPECT_NE(message.find(fragment), std::string::npos) << c.what << ": expected \"" << fragment << "\" in:\n"
                                                           << message;
    }
  }
  // The name and an object are checked separately: a loader could keep the old name and yet have
  // cleared the objects, or the other way round.
  EXPECT_EQ(w.world->sceneName(), "First") << c.what << ": nothing of a refused file is built";
  EXPECT_TRUE(w.find("Local")) << c.what;
}

// googletest wants parameter names that are unique in the suite and made of letters, digits and
// underscores, so two descriptions must not come out of caseName alike.
INSTANTIATE_TEST_SUITE_P(Loader, LoaderBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& row) { return caseName(row.param.what); });

/// The message a hostile scene text is refused with, or "(accepted)".
std::string refusalOf(SceneLoader& loader, const std::string& text) {
  // Only LoadError counts as a refusal; any other exception passes through and fails the calling
  // test. The "(accepted)" result matches no expected message, so a text that is wrongly let
  // through fails with a readable reason.
  try {
    loader.sceneFromText(text, "inline.json");
  } catch (const LoadError& e) {
    return e.what();
  }
  return "(accepted)";
}

// Joins the copies with nothing between them, so a separator has to be part of the piece:
// repeated("]}", 2) is "]}]}". A count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

/// A scene of one object carrying one component.
std::string withComponent(const std::string& component) {
  // The argument is pasted into the list as it stands, so it may hold several components parted by
  // commas, as the binding argument row does. The object is named A, which is why these rows
  // expect "inline.json: A: " at the start.
  return R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
}

// Newlines are let through, because a message may have several lines and the test counts them
// separately. Other bytes below 0x20 and a raw 0xFF are refused; an escape byte written out as the
// four characters \x1B passes. Without the cast, bytes from 0x80 up would be negative where char
// is signed and would be taken for control characters.
bool fitsOneLine(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }) &&
         s.find('\xFF') == std::string::npos;
}

struct HostileText {
  std::string what;
  std::string scene;
  std::string expected;  // the whole message starts with this
  // Rows that leave this out expect a message of a single line.
  std::size_t lines = 1;
  friend void PrintTo(const HostileText& c, std::ostream* os) { *os << c.what; }
};

std::vector<HostileText> hostileTexts() {
  // Every bracket opened is closed again, so the text is well-formed JSON and depth is the only
  // reason to refuse it. Each child adds two levels, an object and its list, so the limit of 100
  // is passed after about fifty of the 100000.
  const std::string deepChildren =
      R"({"objects": [)" + repeated(R"({"name": "a", "children": [)", 100000) + repeated("]}", 100000) + "]}";
  // Makes keys k0 to k999, each of them unknown. The row expects 21 lines in all, so the report
  // has to be cut short instead of listing a thousand faults.
  const std::string manyKeys = [] {
    std::string keys;
    for (int i = 0; i < 1000; ++i) keys += ", \"k" + std::to_string(i) + "\": 1";
    return R"({"objects": [{"name": "A")" + keys + "}]}";
  }();
  // Worked numbers: 1e39 fits a double but not a float, whose largest value is about 3.4e38, and
  // 1e400 fits neither. Column 24 is the first bad byte, right after the quote that opens the
  // name. In the nested names row, ten names of 100 letters with slashes make 1009 characters and
  // the eleventh makes 1110, past 1024; the message shows the first 80.
  return {
      {"empty text", " \n", "inline.json: is empty (expected JSON)"},
      {"100000 nested lists", repeated("[", 100000) + repeated("]", 100000),
       "inline.json: lists and objects nest more than 100 levels deep"},
      {"100000 nested children", deepChildren, "inline.json: lists and objects nest more than 100 levels deep"},
      {"a number beyond a double", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
       "inline.json: not valid JSON: number overflow parsing '1e400'"},
      {"NaN written out", R"({"objects": [{"name": "A", "position": [NaN, 0, 0]}]})",
       "inline.json: not valid JSON: parse error"},
      {"bytes that are not UTF-8", "{\"objects\": [{\"name\": \"\xFF\xFE\"}]}",
       "inline.json: not valid JSON: parse error at line 1, column 24: syntax error while parsing value - invalid "
       "string: ill-formed UTF-8 byte; last read: '\"\\xFF'"},
      {"a position far off", R"({"objects": [{"name": "A", "position": [1e38, 0, 0]}]})",
       "inline.json: A: \"position\": expected numbers of at most 1e6 in size"},
      {"a huge scale", R"({"objects": [{"name": "A", "scale": [1, -1e7, 1]}]})",
       "inline.json: A: \"scale\": expected numbers of at most 1e6 in size"},
      {"a float field beyond a float", withComponent(R"({"type": "Spy", "value": 1e39})"),
       "inline.json: A: Spy.value: a number beyond the range of a float"},
      {"a whole number beyond an int", withComponent(R"({"type": "Everything", "i": 3000000000})"),
       "inline.json: A: Everything.i: expected a whole number from -2147483648 to 2147483647, got a number"},
      {"a fraction for a whole number", withComponent(R"({"type": "Everything", "i": 1.5})"),
       "inline.json: A: Everything.i: expected a whole number"},
      {"a binding argument beyond a float",
       withComponent(
           R"({"type": "Spy"}, {"type": "Everything", "bindings": [{"target": "A", "call": "Spy.set", "arg": -1e39}]})"),
       "inline.json: A: Everything.bindings: [0]: \"arg\": a number beyond the range of a float"},
      {"a negative collider size", withComponent(R"({"type": "BoxCollider", "size": [1, -2, 1]})"),
       "inline.json: A: BoxCollider.size: expected values of at least 0"},
      {"a negative collider radius", withComponent(R"({"type": "SphereCollider", "radius": -0.5})"),
       "inline.json: A: SphereCollider.radius: expected a value of at least 0"},
      {"a particle count to exhaust memory", withComponent(R"({"type": "ParticleSystem", "count": 2000000000})"),
       "inline.json: A: ParticleSystem.count: expected a value from 0 to 5000"},
      {"a road corner far off", withComponent(R"({"type": "Road", "corners": [[0, 0, 0], [1e30, 0, 0], [0, 0, 1]]})"),
       "inline.json: A: Road.corners: expected values from -1000000 to 1000000"},
      {"a negative road width", withComponent(R"({"type": "Road", "width": -7})"),
       "inline.json: A: Road.width: expected a value from 0 to 1000000"},
      {"a clip that leaves its folder", withComponent(R"({"type": "AudioSource", "clip": "../../../../dev/zero"})"),
       "inline.json: A: AudioSource.clip: expected a file name (letters, digits, spaces, _ - . ( ), not starting with "
       "'.') "
       "or \"\", got \"../../../../dev/zero\""},
      {"a clip named by its whole path", withComponent(R"({"type": "AudioSource", "clip": "/dev/zero"})"),
       "inline.json: A: AudioSource.clip: expected a file name"},
      {"components that are not a list", R"({"objects": [{"name": "A", "components": {"type": "Spy"}}]})",
       "inline.json: A: \"components\": expected a list, got an object"},
      {"children that are not objects", R"({"objects": [{"name": "A", "children": [3]}]})",
       "inline.json: A/an object entry must be a JSON object, got a number"},
      {"objects that are not a list", R"({"objects": "A"})", "inline.json: expected {\"objects\": [...]}"},
      {"a top that is not an object", "[]", "inline.json: expected {\"objects\": [...]}"},
      {"a name that drives the terminal", R"({"objects": [{"name": "A\u001b[2J", "colour": 1}]})",
       "inline.json: A\\x1B[2J: unknown key \"colour\""},
      {"a key that breaks the line", R"({"objects": [{"name": "A", "x\ny": 1}]})",
       "inline.json: A: unknown key \"x\\x0Ay\""},
      {"a thousand faults", manyKeys, "inline.json: A: unknown key \"k0\"", 21},
      {"a name of a million letters", R"({"objects": [{"name": ")" + std::string(1000000, 'n') + R"("}]})",
       "inline.json: " + std::string(40, 'n') + "...: \"name\": longer than 128 characters"},
      {"long names nested deep",
       R"({"objects": [)" + repeated(R"({"name": ")" + std::string(100, 'n') + R"(", "children": [)", 20) +
           repeated("]}", 20) + "]}",
       "inline.json: " + repeated(std::string(100, 'n') + "/", 10).substr(0, 80) +
           "...: the object path is longer than 1024 characters"},
  };
}

class LoaderHostileText : public ::testing::TestWithParam<HostileText> {};

TEST_P(LoaderHostileText, RefusesHostileTextsWithOneClearMessage) {
  const HostileText& c = GetParam();
  Registry registry;
  registerTestTypes(registry);
  // Rows with BoxCollider, Road, AudioSource and the like need these types registered. Otherwise
  // they would be refused for an unknown component type before their field values were looked at.
  registerEngineComponents(registry);
  SceneLoader loader(registry, LUMORA_TEST_ASSETS);
  std::string got = refusalOf(loader, c.scene);
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test that does not scan the rest of the message.
  EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.what << "\n  got: " << got;
  // Lines are newlines plus one, so 21 lines mean 20 newlines. std::count gives a signed number,
  // hence the cast on the expected side.
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n') + 1, static_cast<std::ptrdiff_t>(c.lines))
      << c.what << "\n  got: " << got;
  EXPECT_TRUE(fitsOneLine(got)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Loader, LoaderHostileText, ::testing::ValuesIn(hostileTexts()),
                         [](const auto& row) { return caseName(row.param.what); });

/// A folder of templates for the file cases, each a name and its text.
class TemplateFiles {
 public:
  // The folder is made first because opening a stream does not create it. The stream is a
  // temporary, so the file is flushed and closed by the time write returns, and a loader can read
  // it at once. Writing a name again replaces its text.
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir.path() / "templates");
    std::ofstream(dir.path() / "templates" / (name + ".json"), std::ios::binary) << text;
  }
  TempDir dir;
};

// For example, placing("T", "leaf", 2) gives {"name": "T", "children": [{"template": "leaf"},
// {"template": "leaf"}]}. The comma goes before every entry but the first.
std::string placing(const std::string& name, const std::string& tmpl, int times = 1) {
  std::string children;
  for (int i = 0; i < times; ++i) children += std::string(i ? ", " : "") + R"({"template": ")" + tmpl + R"("})";
  return R"({"name": ")" + name + R"(", "children": [)" + children + "]}";
}

struct HostileTemplate {
  std::string what;
  std::string scene;
  std::string expected;  // the whole message; "templates/" at its start stands for the folder's full path
  friend void PrintTo(const HostileTemplate& c, std::ostream* os) { *os << c.what; }
};

// The template names here are the files SetUpTestSuite writes, so the two must change together.
// Counts: ten1 builds 1 + 10 = 11 objects, ten2 1 + 10 * 11 = 111, and so on to 111111 for ten5,
// over the limit of 100000. The mesh has 1000 vertices, so 5000 copies hold five million, above
// 4000000 even before counting three numbers to a vertex.
std::vector<HostileTemplate> hostileTemplates() {
  return {
      {"a template placing itself", R"({"objects": [{"template": "self"}]})",
       "templates/self.json: the template refers back to itself through its own contents"},
      {"two templates placing each other", R"({"objects": [{"template": "ping"}]})",
       "templates/ping.json: the template refers back to itself through its own contents"},
      {"a template naming itself in a field", R"({"objects": [{"template": "named"}]})",
       "templates/named.json: the template refers back to itself through its own contents"},
      {"templates multiplying to a million objects", R"({"objects": [{"template": "ten5"}]})",
       "templates/ten5.json: T/ten4: the file builds more than 100000 objects"},
      {"forty templates inside each other", R"({"objects": [{"template": "chain0"}]})",
       "templates/chain32.json: templates are placed inside each other more than 32 deep"},
      {"a template that is a folder", R"({"objects": [{"template": "folder"}]})",
       "templates/folder.json: is a folder, not a file"},
      {"an empty template", R"({"objects": [{"template": "empty"}]})",
       "templates/empty.json: is empty (expected JSON)"},
      {"an unknown template", R"({"objects": [{"template": "nowhere"}]})",
       "templates/nowhere.json: cannot be read (no such template?)"},
      {"a broken template placed fifty times",
       R"({"objects": [)" + repeated(R"({"template": "broken"}, )", 49) + R"({"template": "broken"}]})",
       "templates/broken.json: B: unknown key \"colour\""},
      {"a big mesh placed five thousand times",
       R"({"objects": [)" + repeated(R"({"template": "mesh"}, )", 4999) + R"({"template": "mesh"}]})",
       "inline.json: mesh: the templates placed copy more than 4000000 values"},
  };
}

class LoaderHostileTemplate : public ::testing::TestWithParam<HostileTemplate> {
 public:
  // googletest calls this once before the first test of the suite, so all rows share one set of
  // files. The tests only read them. The order of the writes is free, since nothing is loaded
  // until a test runs.
  static void SetUpTestSuite() {
    files_ = std::make_unique<TemplateFiles>();
    files_->write("self", placing("Self", "self"));
    files_->write("ping", placing("Ping", "pong"));
    files_->write("pong", placing("Pong", "ping"));
    // This one closes the circle through a TemplateRef field and not through a placed child, so
    // following placements alone would not detect it.
    files_->write("named", R"({"name": "N", "components": [{"type": "Everything", "tmpl": "named"}]})");
    files_->write("leaf", R"({"name": "Leaf"})");
    for (int level = 1; level <= 5; ++level) {
      files_->write("ten" + std::to_string(level),
                    placing("T", level == 1 ? "leaf" : "ten" + std::to_string(level - 1), 10));
    }
    // chain0 to chain39 each place the next, and chain40 ends the row. As the chain is finite and
    // complete, the refusal at chain32 can come only from the depth limit, not from a circle or an
    // absent file.
    for (int i = 0; i < 40; ++i)
      files_->write("chain" + std::to_string(i), placing("C", "chain" + std::to_string(i + 1)));
    files_->write("chain40", R"({"name": "End"})");
    // A directory that bears the name of a template file: the path exists, yet there is no text to
    // read from it.
    std::filesystem::create_directories(files_->dir.path() / "templates" / "folder.json");
    files_->write("empty", "");
    files_->write("broken", R"({"name": "B", "colour": 1})");
    // 999 vertices with a comma after each, then a last one without, make 1000.
    files_->write("mesh", R"({"name": "M", "components": [{"type": "MeshCollider", "vertices": [)" +
                              repeated("[0, 0, 0], ", 999) + "[0, 0, 0]]}]}");
  }
  static void TearDownTestSuite() { files_.reset(); }

 protected:
  // Static because googletest makes a new fixture object for each test, while the files must last
  // from SetUpTestSuite to TearDownTestSuite.
  static inline std::unique_ptr<TemplateFiles> files_;
};

TEST_P(LoaderHostileTemplate, RefusesHostileTemplateFilesWithOneClearMessage) {
  const HostileTemplate& c = GetParam();
  Registry registry;
  registerTestTypes(registry);
  registerEngineComponents(registry);
  SceneLoader loader(registry, files_->dir.path());
  std::string got = refusalOf(loader, c.scene);
  // The folder's path is known only at run time, so it is put in front here. Messages that begin
  // with inline.json are about the scene text and are compared as they stand.
  std::string expected =
      c.expected.starts_with("templates/") ? files_->dir.path().string() + "/" + c.expected : c.expected;
  // The whole message must match, not just its start. For the broken template placed fifty times
  // this means its fault is reported once and not fifty times.
  EXPECT_EQ(got, expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Loader, LoaderHostileTemplate, ::testing::ValuesIn(hostileTemplates()),
                         [](const auto& row) { return caseName(row.param.what); });

TEST(Loader, RefusesSceneNamesThatAreNotPlainNames) {
  TestWorld w(registerTestTypes);
  // A step up, an absolute path, an empty name and a leading dot: each must end in LoadError, and
  // any other exception fails the check too.
  for (const char* name : {"../First", "/etc/passwd", "", ".hidden"}) {
    EXPECT_THROW(w.loader->scene(name), LoadError) << name;
  }
}

// What a tool writes lives under assets/generated/ in the assets' own layout; a hand-made file of
// the same name comes first.
TEST(Loader, FindsGeneratedFilesAfterHandMadeOnes) {
  TempDir dir;
  auto write = [&](const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  };
  // The generated copy of both.json is written before the hand-made one, and Made.json exists only
  // under generated, so the checks cover the choice between two files as well as the fallback.
  write(dir.path() / "generated" / "scenes" / "Made.json", R"({"objects": [{"name": "FromTool"}]})");
  write(dir.path() / "generated" / "templates" / "both.json", R"({"name": "FromTool"})");
  write(dir.path() / "templates" / "both.json", R"({"name": "ByHand"})");
  // Nothing is registered because these files carry no components.
  Registry registry;
  SceneLoader loader(registry, dir.path());
  EXPECT_EQ(loader.scene("Made")->nodes.front().name, "FromTool");
  EXPECT_EQ(loader.objectTemplate("both")->nodes.front().name, "ByHand");
  // A name found in neither place is an error, not an empty scene.
  EXPECT_THROW(loader.scene("Missing"), LoadError);
}

}  // namespace
}  // namespace lumora::test
