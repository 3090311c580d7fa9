// The layer table: which colliders meet, and what is said about names it does not know.
#include <gtest/gtest.h>

#include "PhysicsRig.h"

namespace lumora::test {
namespace {

using Heard = std::vector<std::string>;

// Counts overlapping matches too, as the search goes on one character after each hit: "aa" is in
// "aaa" twice. An empty text would match at each position and once at the end, so callers test for
// it first.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Car, Road and Gift all sit at the origin and overlap, so the table alone decides which pairs are
// heard. Only Car is a trigger, so Road and Gift have nothing to report to each other.
TEST(Layers, CollidersMeetOnlyAsAShownTableSays) {
  struct Case {
    const char* name;
    // Pasted in front of the Car object, so a table must end in a comma; "" leaves the list valid.
    const char* table;  // an object carrying the PhysicsLayers, or "" for none
    const char* carLayer;
    Heard heard;
    const char* note;  // a text the log holds exactly once, or "" for an empty log
  };
  const std::vector<Case> cases{
      {"listed pair",
       R"({"name": "Layers", "components": [{"type": "PhysicsLayers", "meets": ["car road", "carSensor pickup"]}]},)",
       "car",
       {"1 Car<-Road", "1 Road<-Car"},
       ""},
      {"listed the other way round",
       R"({"name": "Layers", "components": [{"type": "PhysicsLayers", "meets": ["road car", "carSensor pickup"]}]},)",
       "car",
       {"1 Car<-Road", "1 Road<-Car"},
       ""},
      {"no table: all meet", "", "car", {"1 Car<-Road", "1 Road<-Car", "1 Car<-Gift", "1 Gift<-Car"}, ""},
      {"a hidden table counts for nothing",
       R"({"name": "Layers", "shown": false, "components": [{"type": "PhysicsLayers", "meets": ["car road"]}]},)",
       "car",
       {"1 Car<-Road", "1 Road<-Car", "1 Car<-Gift", "1 Gift<-Car"},
       ""},
      {"unknown layer meets nothing",
       R"({"name": "Layers", "components": [{"type": "PhysicsLayers", "meets": ["car road", "carSensor pickup"]}]},)",
       "kar",
       {},
       "lumora: SphereCollider on 'Car': layer 'kar' is in no PhysicsLayers table"},
      {"malformed entry left out",
       R"({"name": "Layers", "components": [{"type": "PhysicsLayers", "meets": ["car", "car road pickup", "car road", "carSensor pickup"]}]},)",
       "car",
       {"1 Car<-Road", "1 Road<-Car"},
       "meets entry 'car road pickup' is not two layer names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Rig lasts for one case. Its constructor sets the global rig pointer that the Ears write
    // through and its destructor clears it, so two must not overlap.
    Rig rig(std::string(R"({"objects": [)") + c.table + R"(
      {"name": "Car", "components": [{"type": "SphereCollider", "isTrigger": true, "layer": ")" +
            c.carLayer + R"("}]},
      {"name": "Road", "components": [{"type": "BoxCollider", "size": [10, 1, 10], "layer": "road"}]},
      {"name": "Gift", "components": [{"type": "BoxCollider", "layer": "pickup"}]}]})");
    // Entries and notes are due once, in step 1; the two further steps would show a repeat.
    rig.step(3);
    EXPECT_EQ(rig.take(), c.heard);
    std::string log = rig.w.log.str();
    if (*c.note) {
      EXPECT_EQ(occurrences(log, c.note), 1u) << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

TEST(Layers, ATableShownLaterChangesWhoMeets) {
  // The only table starts hidden, so at first all layers meet, and Car and Gift touch at the
  // origin.
  Rig rig(R"({"objects": [
    {"name": "Layers", "shown": false, "components": [{"type": "PhysicsLayers", "meets": ["carSensor pickup"]}]},
    {"name": "Car", "components": [{"type": "SphereCollider", "isTrigger": true, "layer": "car"}]},
    {"name": "Gift", "components": [{"type": "BoxCollider", "layer": "pickup"}]},
    {"name": "Sensor", "position": [0, 0, 5], "components": [{"type": "SphereCollider", "isTrigger": true, "layer": "carSensor"}]}]})");
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"1 Car<-Gift", "1 Gift<-Car"}));
  // From now on only carSensor and pickup meet. The layer car is in no entry, which brings the
  // note checked at the end.
  rig.w.object("Layers").setActive(true);
  rig.place("Gift", {0, 0, 5});  // from the car to the sensor
  rig.step();
  // Gift comes first because its collider stands before Sensor's in the scene.
  EXPECT_EQ(rig.take(), (Heard{"2 Gift<-Sensor", "2 Sensor<-Gift"}));
  EXPECT_EQ(occurrences(rig.w.log.str(), "layer 'car'"), 1u) << "the car's layer is now unknown";
}

}  // namespace
}  // namespace lumora::test
