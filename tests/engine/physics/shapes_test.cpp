// Each kind of volume, with its object's placement and scale, and meshes built in code.
#include <gtest/gtest.h>

#include <stdexcept>

#include "PhysicsRig.h"
#include "engine/physics/Colliders.h"

namespace lumora::test {
namespace {

using Heard = std::vector<std::string>;

// A small trigger ball is placed where only the placed (scaled, turned) volume reaches: the
// volume must report it, and the same volume left unscaled and unturned must not.
TEST(Shapes, EachKindMeetsATriggerExactlyWhereItsScaledAndTurnedVolumeReaches) {
  struct Case {
    const char* name;
    const char* collider;
    // Like self, pasted in front of another JSON member, so it must end in a comma unless it is
    // empty.
    const char* holder;  // placement of the shape's parent
    const char* self;    // placement of the shape's own object
    // Centre of a ball of radius 0.2, so an unplaced volume must end more than 0.2 short of it.
    Vec3 probe;
  };
  // The scaled box reaches 0.5 * 4 = 2 along x, past the probe at 1.5, while unscaled it ends at
  // 0.5, short of the probe's near side at 1.3. The capsule's height includes its round ends:
  // unscaled it reaches y = 1, below the probe's lowest point at 1.4, and stretched it reaches 2.
  // If the ends came on top of the height, the unscaled one would reach 1.5 and touch.
  const std::vector<Case> cases{
      {"box scaled by its parent",
       R"({"type": "BoxCollider", "size": [1, 1, 1]})",
       R"("scale": [4, 1, 1],)",
       "",
       {1.5f, 0, 0}},
      {"box turned",
       R"({"type": "BoxCollider", "size": [4, 0.2, 0.2]})",
       "",
       R"("rotation": [0, 90, 0],)",
       {0, 0, 1.5f}},
      {"box with its centre scaled",
       R"({"type": "BoxCollider", "center": [0, 1, 0]})",
       "",
       R"("scale": [1, 3, 1],)",
       {0, 3.5f, 0}},
      {"sphere grows with the largest scale",
       R"({"type": "SphereCollider", "radius": 0.5})",
       "",
       R"("scale": [1, 3, 1],)",
       {1.2f, 0, 0}},
      {"sphere with its centre scaled",
       R"({"type": "SphereCollider", "radius": 0.5, "center": [1, 0, 0]})",
       R"("scale": [2, 2, 2],)",
       "",
       {2.8f, 0, 0}},
      {"capsule stretched along y",
       R"({"type": "CapsuleCollider", "radius": 0.5, "height": 2})",
       "",
       R"("scale": [1, 2, 1],)",
       {0, 1.6f, 0}},
      {"capsule turned onto x",
       R"({"type": "CapsuleCollider", "radius": 0.5, "height": 4})",
       R"("rotation": [0, 0, 90],)",
       "",
       {1.6f, 0, 0}},
      {"cylinder widened by x and z",
       R"({"type": "CylinderCollider", "radius": 0.5, "height": 1})",
       R"("scale": [3, 1, 3],)",
       "",
       {1.2f, 0, 0}},
      {"cylinder stretched along y",
       R"({"type": "CylinderCollider", "radius": 0.5, "height": 1})",
       "",
       R"("scale": [1, 4, 1],)",
       {0, 1.6f, 0}},
      {"mesh scaled",
       R"({"type": "MeshCollider", "vertices": [[-1, 0, -1], [1, 0, -1], [1, 0, 1], [-1, 0, 1]],
                          "triangles": [[0, 1, 2], [0, 2, 3]]})",
       R"("scale": [3, 1, 3],)",
       "",
       {2, 0, 2}},
  };
  for (const Case& c : cases) {
    // The unplaced run proves that the probe's spot really depends on the placement; without it, a
    // volume that is too large would pass.
    for (bool placed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (placed ? "" : ", left unplaced"));
      Rig rig(std::string(R"({"objects": [
        {"name": "Holder", )") +
              (placed ? c.holder : "") + R"( "children": [
          {"name": "Shape", )" +
              (placed ? c.self : "") + R"( "components": [)" + c.collider + R"(]}]},
        {"name": "Probe", "components": [{"type": "SphereCollider", "radius": 0.2, "isTrigger": true}]}]})");
      // Moved before the first step, so the contact is reported as step 1 and the second step must
      // add nothing.
      rig.place("Probe", c.probe);
      rig.step(2);
      EXPECT_EQ(rig.take(), (placed ? Heard{"1 Shape<-Probe", "1 Probe<-Shape"} : Heard{}));
      EXPECT_EQ(rig.w.log.str(), "");
    }
  }
}

// The wall first ends at x = 0.5 and the probe begins at 1.8, so step 1 is silent. Four times as
// wide, the wall reaches 2 and the contact begins in step 2.
TEST(Shapes, AScaleChangedAtRunTimeIsFollowed) {
  Rig rig(R"({"objects": [
    {"name": "Wall", "components": [{"type": "BoxCollider"}]},
    {"name": "Probe", "position": [2, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.2, "isTrigger": true}]}]})");
  rig.step();
  // Only the transform is written and the collider is not told, so physics has to pick up the new
  // scale by itself.
  rig.w.object("Wall").transform().localScale = {4, 1, 1};
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"2 Wall<-Probe", "2 Probe<-Wall"}));
}

TEST(MeshCollider, CodeBuildsMeshesWithCheckedIndicesAndSceneDataLosesOnlyItsBadTriangles) {
  // The ramp has vertices 0 to 3. Its second triangle names 9 and its third the fraction 2.5, so
  // only the first one is usable.
  Rig rig(R"({"objects": [
    {"name": "Ramp", "position": [0, 0, 10], "components": [{"type": "MeshCollider",
      "vertices": [[-1, 0, -1], [1, 0, -1], [1, 0, 1], [-1, 0, 1]],
      "triangles": [[0, 1, 2], [0, 2, 9], [0, 2.5, 3]]}]},
    {"name": "Probe", "components": [{"type": "SphereCollider", "radius": 0.2, "isTrigger": true}]}]})");
  // A road made in code, as the road builder does: added first, its mesh given after.
  GameObject& road = rig.w.world->createObject("rata(Clone)");
  // Rig gives Ears only to the objects of its scene, so one made later needs its own to be heard.
  road.add<Ear>();
  auto& mesh = road.add<MeshCollider>();
  const std::vector<Vec3> quad{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  // Five indices do not make whole triangles.
  EXPECT_THROW(mesh.setMesh(quad, {0, 1, 2, 0, 2}), std::invalid_argument);
  // Index 4 is one past the last of the four vertices.
  EXPECT_THROW(mesh.setMesh(quad, {0, 1, 2, 0, 2, 4}), std::invalid_argument);
  mesh.setMesh(quad, {0, 1, 2, 0, 2, 3});
  // The second triangle covers the half of the quad where z is greater than x. The probe is about
  // 0.7 from the diagonal, so the first triangle cannot be what it touches.
  rig.place("Probe", {-0.5f, 0, 0.5f});  // over the second triangle only
  rig.step();
  EXPECT_EQ(rig.take(), (Heard{"1 Probe<-rata(Clone)", "1 rata(Clone)<-Probe"}));

  // Relative to the ramp at z = 10 this is (0.5, -0.5), inside the triangle 0, 1, 2.
  rig.place("Probe", {0.5f, 0, 9.5f});  // the ramp's good triangle
  rig.step();
  rig.place("Probe", {-0.5f, 0, 10.5f});  // where only its bad triangles would be
  rig.step();
  // No entry for step 3: the left-out triangles leave a gap in the ramp.
  EXPECT_EQ(rig.take(), (Heard{"2 Ramp<-Probe", "2 Probe<-Ramp"}));
  EXPECT_EQ(rig.w.log.str(),
            "lumora: MeshCollider on 'Ramp': 2 of 3 triangles name vertices that are not there (it has 4); "
            "they are left out\n");
}

}  // namespace
}  // namespace lumora::test
