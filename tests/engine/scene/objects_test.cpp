// Names, copies, handles, destruction and scene loads: what game code relies on when it finds
// objects by name and keeps references to them.
#include <gtest/gtest.h>

#include "engine/physics/Colliders.h"
#include "engine/ui/Widgets.h"
#include "support/Spy.h"
#include "support/TestWorld.h"

namespace lumora::test {
namespace {

TemplateRef gift(TestWorld& w) { return TemplateRef(w.loader->objectTemplate("gift")); }

TEST(Find, SeesOnlyShownObjectsByExactName) {
  TestWorld w(registerSpy);
  w.load(R"({"objects": [{"name": "P", "children": [{"name": "C"}]}, {"name": "H", "shown": false}]})");
  EXPECT_TRUE(w.find("C"));
  EXPECT_FALSE(w.find("c"));
  EXPECT_FALSE(w.find("H")) << "hidden objects are never found";
  w.object("P").setActive(false);
  EXPECT_FALSE(w.find("C")) << "a hidden ancestor hides its parts";
  w.object("H").setActive(true);
  EXPECT_TRUE(w.find("H"));
  w.object("H").setName("renamed");
  EXPECT_FALSE(w.find("H"));
  EXPECT_TRUE(w.find("renamed"));
}

TEST(Instantiate, NamesTheTopCopyAndKeepsInnerNames) {
  TestWorld w(registerSpy);
  w.load(R"({"objects": []})");
  GameObject& a = w.world->instantiate(gift(w), {1, 2, 3}, Quat::euler(0, 90, 0));
  GameObject& b = w.world->instantiate(gift(w));
  EXPECT_EQ(a.name(), "gift(Clone)");
  EXPECT_EQ(b.name(), "gift(Clone)");
  EXPECT_NE(a.id(), b.id());
  ASSERT_TRUE(w.find("lahja"));
  // The part keeps its offset under the placed, turned copy.
  Vec3 p = a.child("lahja")->transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 3, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
  EXPECT_EQ(a.get<Spy>()->value, 3) << "field values come from the template";
  // A binding inside the copy points at the copy's own part, not at the other copy's.
  a.child("bow")->get<Button>()->click();
  EXPECT_EQ(a.child("lahja")->get<Spy>()->calls, 1);
  EXPECT_EQ(b.child("lahja")->get<Spy>()->calls, 0);
}

TEST(Destroy, TakesEffectAtTheEndOfTheFrameAndLeavesNoDanglingHandle) {
  TestWorld w(registerSpy);
  w.load(R"({"objects": [{"name": "Spawner", "components": [{"type": "Spy"}]}]})");
  ObjectRef car = w.world->instantiate(gift(w)).ref();
  Ref<Spy> carSpy(car, car.get<Spy>());
  ObjectRef part = w.find("lahja");
  std::vector<std::string> seen;
  w.component<Spy>("Spawner").onUpdate = [&](Spy& s) {
    if (s.world().time().frameCount == 1) {
      s.world().destroy(*car);
      seen.push_back(s.find("gift(Clone)") ? "found after destroy" : "gone at once");
      seen.push_back(car ? "ref alive" : "ref none");
    }
  };
  w.frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"found after destroy", "ref alive"}));
  EXPECT_FALSE(car);
  EXPECT_FALSE(carSpy);
  EXPECT_FALSE(part) << "parts go with their object";
  EXPECT_FALSE(w.find("lahja"));
  EXPECT_THROW((void)car->name(), std::logic_error);

  // A new object in the freed slot is not the old one.
  ObjectRef next = w.world->createObject("other").ref();
  EXPECT_TRUE(next);
  EXPECT_FALSE(car);
}

TEST(Destroy, TheTopOfACopyWithNothingOfItsOwnGoesWithItsLastPart) {
  struct Case {
    const char* what;
    const char* tmpl;  ///< a template with the parts "a" and "b"; "holder" is the scene's object
    bool underHolder;  ///< the copy is made under "holder"
    bool topStays;     ///< once both parts are gone
  };
  const char* bare = R"({"name": "box", "children": [{"name": "a"}, {"name": "b"}]})";
  for (const Case& c : std::vector<Case>{
           {"a bare top", bare, false, false},
           {"a bare top under a scene object, which stays", bare, true, false},
           {"a top with a component of its own",
            R"({"name": "box", "components": [{"type": "Spy"}], "children": [{"name": "a"}, {"name": "b"}]})", false,
            true},
           {"a top with a part of its own left",
            R"({"name": "box", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})", false, true},
       }) {
    TestWorld w(registerSpy);
    w.load(R"({"objects": [{"name": "holder"}]})");
    TemplateRef tmpl(w.loader->templateFromText(c.tmpl, "box.json", "box"));
    ObjectRef top = w.world->instantiate(tmpl, c.underHolder ? &w.object("holder") : nullptr).ref();

    w.world->destroy(*top->child("a"));
    w.frames(1);
    EXPECT_TRUE(top) << c.what << ": one part is left";
    w.world->destroy(*top->child("b"));
    EXPECT_TRUE(w.find("box(Clone)")) << c.what << ": the top waits for the end of the frame as its part does";
    w.frames(1);
    EXPECT_EQ(static_cast<bool>(top), c.topStays) << c.what;
    EXPECT_EQ(static_cast<bool>(w.find("box(Clone)")), c.topStays) << c.what;
    EXPECT_TRUE(w.find("holder")) << c.what;
  }

  // Only copies: a scene's own empty object keeps its place when its last part goes.
  TestWorld w(registerSpy);
  w.load(R"({"objects": [{"name": "Roadside", "children": [{"name": "spot"}]}]})");
  w.world->destroy(w.object("spot"));
  w.frames(1);
  EXPECT_TRUE(w.find("Roadside"));
}

/// The names of the objects a walk of the world's components visits, one per component.
template <class T>
std::vector<std::string> ownerNames(const ComponentView<T>& view) {
  std::vector<std::string> names;
  for (T* c : view) names.push_back(c->gameObject().name());
  return names;
}

/// The same walk done the long way: every live object in the order made, each of its components.
template <class T>
std::vector<std::string> ownerNamesByCast(const World& world, bool shownOnly) {
  std::vector<std::string> names;
  for (GameObject* o : world.objects()) {
    if (shownOnly && !o->shown()) continue;
    for (auto& c : o->components()) {
      if (dynamic_cast<T*>(c.get())) names.push_back(o->name());
    }
  }
  return names;
}

TEST(TypedWalks, KeepTheOrderMadeAndFollowShowingMovingAndDestruction) {
  TestWorld w(registerSpy);
  w.load(R"({"objects": [
    {"name": "A", "components": [{"type": "Spy"}, {"type": "BoxCollider"}]},
    {"name": "P", "children": [{"name": "C", "components": [{"type": "Spy"}, {"type": "SphereCollider"}]}]},
    {"name": "H", "shown": false, "components": [{"type": "Spy"}]},
    {"name": "B"}]})");
  World& world = *w.world;
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(ownerNames(world.shown<Spy>()), ownerNamesByCast<Spy>(world, true));
    EXPECT_EQ(ownerNames(world.components<Spy>()), ownerNamesByCast<Spy>(world, false));
    EXPECT_EQ(ownerNames(world.shown<Collider>()), ownerNamesByCast<Collider>(world, true)) << "derived types count";
  };
  check("loaded");  // the lists are made here, from the world as it stands
  EXPECT_EQ(ownerNames(world.shown<Collider>()), (std::vector<std::string>{"A", "C"}));

  world.instantiate(gift(w));
  w.object("B").add<Spy>();  // an older object's new component goes before the copy's
  w.object("A").add<Spy>();  // and after its object's own first one
  check("added");
  EXPECT_EQ(ownerNames(world.components<Spy>()),
            (std::vector<std::string>{"A", "A", "C", "H", "B", "gift(Clone)", "lahja"}));

  w.object("P").setActive(false);
  w.object("H").setActive(true);
  check("shown and hidden");
  EXPECT_EQ(ownerNames(world.shown<Spy>()), (std::vector<std::string>{"A", "A", "H", "B", "gift(Clone)", "lahja"}));
  w.object("C").setParent(nullptr);  // out from under the hidden P, with no callback
  check("moved");

  world.destroy(w.object("A"));
  check("destroy queued");
  w.frames(1);
  check("destroyed");
  EXPECT_EQ(ownerNames(world.components<Spy>()), (std::vector<std::string>{"C", "H", "B", "gift(Clone)", "lahja"}));
  EXPECT_EQ(world.shown<BoxCollider>().front(), nullptr);

  w.load(R"({"objects": [{"name": "N", "components": [{"type": "Spy"}]}]})");
  check("next scene");
  EXPECT_EQ(ownerNames(world.components<Spy>()), std::vector<std::string>{"N"});
}

TEST(SceneLoad, ReplacesSceneObjectsAtTheEndOfTheFrameAndKeepsPersistentOnes) {
  TestWorld w(registerSpy);
  w.world->loadSceneNow("First");
  w.object("Keeper").keepAcrossScenes();
  ObjectRef keeper = w.find("Keeper");
  ObjectRef local = w.find("Local");
  EXPECT_FALSE(w.find("Scene2"));

  w.world->loadScene("Second");
  EXPECT_TRUE(local) << "the load waits for the end of the frame";
  w.frames(1);
  EXPECT_EQ(w.world->sceneName(), "Second");
  EXPECT_TRUE(keeper);
  EXPECT_TRUE(w.find("Keeper")) << "persistent objects are found from the new scene";
  EXPECT_FALSE(local);
  EXPECT_TRUE(w.find("Scene2"));
  ASSERT_TRUE(w.find("placed gift")) << "a placed template keeps the name the scene gives it";
  EXPECT_FLOAT_EQ(w.find("placed gift")->transform().position().x, 5);
  EXPECT_TRUE(w.find("lahja"));
}

TEST(SceneLoad, ABrokenSceneLeavesTheCurrentOneStanding) {
  TestWorld w(registerSpy);
  w.world->loadSceneNow("First");
  EXPECT_THROW(w.world->loadSceneNow("NoSuchScene"), LoadError);
  EXPECT_EQ(w.world->sceneName(), "First");
  EXPECT_TRUE(w.find("Local"));
}

// Fake physics: reports one entry per step from a list, to show how the world delivers them.
struct ScriptedPhysics : PhysicsSystem {
  std::vector<TriggerEntry> next;
  void step(World&, float, std::vector<TriggerEntry>& out) override {
    out = next;
    next.clear();
  }
};

TEST(Triggers, ReachTheReceiversComponentsInTheFixedStepUnlessAPartyIsGone) {
  std::vector<std::string> log;
  Spy::log = &log;
  TestWorld w([](Registry& r) {
    registerSpy(r);
    r.add<Collider>("Collider");
  });
  w.load(R"js({"objects": [{"name": "Car", "components": [{"type": "Spy"}]}, {"name": "rata(Clone)"}]})js");
  ScriptedPhysics physics;
  w.world->setPhysics(&physics);
  Collider& road = w.object("rata(Clone)").add<Collider>();
  w.frames(1);
  log.clear();
  physics.next = {{w.object("Car").id(), Ref<Collider>(&road)}};
  w.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"2:Car.fixed", "2:Car.trigger rata(Clone)", "2:Car.update"}));

  log.clear();
  w.object("Car").setActive(false);
  physics.next = {{w.object("Car").id(), Ref<Collider>(&road)}};
  w.frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"2:Car.disable"}) << "a hidden receiver hears nothing";
  Spy::log = nullptr;
}

}  // namespace
}  // namespace lumora::test
