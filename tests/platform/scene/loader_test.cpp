// Scene and template files: a good file builds exactly what it says; a bad one is refused whole
// with a message naming the file, the object path and the field.
#include <gtest/gtest.h>

#include "platform/ui/Widgets.h"
#include "support/Spy.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

/// A component with one field of every kind the loader reads.
class Everything : public Component {
 public:
  float f = 0;
  int i = 0;
  bool b = false;
  std::string text;
  Vec3 v;
  ObjectRef object;
  // Stricter than an ObjectRef: the path must lead to an object that carries a Text, otherwise the
  // file is refused with "carries no Text".
  Ref<Text> label;
  TemplateRef tmpl;
  std::vector<ObjectRef> objects;
  // In a file each entry names a target object, a "Type.operation" to call and, where the
  // operation takes one, an "arg".
  std::vector<Binding> bindings;
  // The strings are the keys a scene file uses, and they come back in error messages such as
  // "Everything.object". Renaming one means changing the scenes and the expected messages below.
  static void describe(TypeBuilder<Everything>& t) {
    t.field("f", &Everything::f).field("i", &Everything::i).field("b", &Everything::b).field("text", &Everything::text)
        .field("v", &Everything::v).field("object", &Everything::object).field("label", &Everything::label)
        .field("tmpl", &Everything::tmpl).field("objects", &Everything::objects).field("bindings", &Everything::bindings);
  }
};

void registerTestTypes(Registry& r) {
  registerSpy(r);
  r.add<Everything>("Everything");
}

// Holder comes first in the file yet points at UI/Label and Target, which are listed after it.
// References can therefore be resolved only once the objects of the whole file are known, not
// while each one is being read.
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
  // The trailing spaces are part of the value: text is taken as written, without trimming.
  EXPECT_EQ(e.text, "Highscore   ");
  EXPECT_EQ(e.v, (Vec3{1, 2, 3}));
  EXPECT_EQ(e.object->name(), "Label");
  ASSERT_TRUE(e.label);
  EXPECT_EQ(e.label->text, "2");
  EXPECT_EQ(e.tmpl.name(), "gift");
  ASSERT_EQ(e.objects.size(), 3u);
  EXPECT_EQ(e.objects[0]->name(), "UI");
  // A null in a list keeps its place as an empty reference, so the list still has three entries
  // and later indexes do not shift.
  EXPECT_FALSE(e.objects[2]);
  // Firing in list order runs Spy.set with 4 and then Spy.ping. The value is still 4 afterwards
  // and calls is 1, so the ping leaves the value alone and the set is not counted as a call.
  for (const Binding& b : e.bindings) b.fire();
  EXPECT_EQ(w.component<Spy>("Target").value, 4);
  EXPECT_EQ(w.component<Spy>("Target").calls, 1);
  Vec3 fwd = w.object("Holder").transform().forward();
  EXPECT_NEAR(fwd.x, 1, 1e-6) << "rotation is Euler degrees: 90 about y faces +x";
}

// Each case loads a faulty scene over a good one and checks two things: that the LoadError says
// where the problem is, and that the good scene is still there afterwards.
TEST(Loader, RefusesABadFileWholeWithEveryProblemLocated) {
  struct Case {
    const char* what;
    const char* scene;
    // Fragments rather than the whole text, because one message may report several problems and
    // the cases should not depend on how these are joined.
    std::vector<std::string> expected;  // fragments of the message, each must appear
  };
  // Messages run from the outside in: file, object path, component and field, then the problem.
  // For the Spy inside P that gives "inline.json: P/A: Spy.value: expected a number, got a text".
  // The cases with two fragments prove that loading does not stop at the first mistake: a wrong
  // value on one component and a dangling reference on the next are both reported.
  const std::vector<Case> cases = {
      {"not JSON", R"({"objects": [)", {"inline.json: not valid JSON"}},
      {"no object list", R"({"things": []})", {"inline.json: expected {\"objects\": [...]}"}},
      {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       {"inline.json: A: unknown component type \"Nope\""}},
      {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Spy", "valu": 1}]}]})",
       {"inline.json: A: Spy: unknown field \"valu\""}},
      {"wrong value type", R"({"objects": [{"name": "P", "children": [{"name": "A", "components": [{"type": "Spy", "value": "1"}]}]}]})",
       {"inline.json: P/A: Spy.value: expected a number, got a text"}},
      {"dangling reference", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "object": "Nowhere/X"}]}]})",
       {"inline.json: A: Everything.object: no object at \"Nowhere/X\" in this file"}},
      {"reference to an object lacking the component", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "label": "A"}]}]})",
       {"A: Everything.label: \"A\" carries no Text"}},
      {"binding to a missing operation", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "bindings": [{"target": "A", "call": "Spy.pong"}]}]}]})",
       {"Everything.bindings: [0]: \"call\": Spy has no operation \"pong\""}},
      {"binding target without the type", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "bindings": [{"target": "A", "call": "Spy.ping"}]}]}]})",
       {"Everything.bindings: [0]: \"A\" carries no Spy"}},
      {"argument for an operation that takes none", R"({"objects": [{"name": "A", "components": [{"type": "Spy"}, {"type": "Everything", "bindings": [{"target": "A", "call": "Spy.ping", "arg": 1}]}]}]})",
       {"\"arg\": Spy.ping takes no argument"}},
      {"missing template", R"({"objects": [{"template": "nothing-here"}]})", {"templates/nothing-here.json: cannot be read"}},
      {"template name that leaves its folder", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "tmpl": "../scenes/First"}]}]})",
       {"Everything.tmpl: expected a template name"}},
      {"bad vector and unknown key", R"({"objects": [{"name": "A", "position": [1, 2], "colour": 3}]})",
       {"A: \"position\": expected a list of three numbers", "A: unknown key \"colour\""}},
      {"ambiguous path", R"({"objects": [{"name": "A"}, {"name": "A"}, {"name": "B", "components": [{"type": "Everything", "object": "A"}]}]})",
       {"\"A\" is ambiguous"}},
      {"several problems at once", R"({"objects": [{"name": "A", "components": [{"type": "Spy", "value": true}, {"type": "Everything", "object": "Z"}]}]})",
       {"Spy.value: expected a number, got a boolean", "Everything.object: no object at \"Z\""}},
  };
  // A new world for each case, so that nothing a previous load left behind can affect the next.
  for (const Case& c : cases) {
    TestWorld w(registerTestTypes);
    // Gives the refused file something to damage: without a scene already loaded, the two checks
    // after the catch could not tell an untouched world from an emptied one.
    w.world->loadSceneNow("First");
    // A try block instead of EXPECT_THROW because the message itself is examined. ADD_FAILURE does
    // not end the test, so a wrongly accepted file is reported and the remaining cases still run.
    try {
      w.load(c.scene);
      ADD_FAILURE() << c.what << ": the file was accepted";
    } catch (const LoadError& e) {
      std::string message = e.what();
      for (const std::string& fragment : c.expected) {
        EXPECT_NE(message.find(fragment), std::string::npos) << c.what << ": expected \"" << fragment << "\" in:\n" << message;
      }
    }
    // The name alone could survive a half-finished load, so the next check also looks for Local,
    // an object that was there before the refused file.
    EXPECT_EQ(w.world->sceneName(), "First") << c.what << ": nothing of a refused file is built";
    EXPECT_TRUE(w.find("Local")) << c.what;
  }
}

TEST(Loader, RefusesSceneNamesThatAreNotPlainNames) {
  TestWorld w(registerTestTypes);
  // A parent step, an absolute path, an empty name and a leading dot. Calling the loader directly
  // shows that the name is refused there, whatever the world does with it.
  for (const char* name : {"../First", "/etc/passwd", "", ".hidden"}) {
    EXPECT_THROW(w.loader->scene(name), LoadError) << name;
  }
}

}  // namespace
}  // namespace lumora::test
