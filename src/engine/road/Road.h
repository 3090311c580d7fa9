#pragma once
// A closed road, from its centre line and width: the object carrying it is the track. When it
// wakes it builds, in its object's own frame:
//   - the road's surface as the triangles of its own MeshCollider (the track's collider);
//   - the ground beside it, inside the loop and outside up to `reach` beyond the road, as the
//     triangles of the MeshCollider on `verge`, so leaving the road always means touching it;
//     it lies 0.1 above the road, so a crash volume floating just over the road meets nothing
//     while on it (cheap for the physics) and the ground as soon as it crosses an edge;
//   - what the window draws: the surface, edge lines (red and white kerbs on the curves), a
//     dashed centre line and snowbanks along both edges.
// The centre line is a polygon of `corners` (driving order), each rounded by its radius.
//
//   {"name": "rata(Clone)", "components": [
//     {"type": "Road", "corners": [[0,0,0], [40,0,0], [40,0,30], [0,0,30]], "radii": [8, 8, 8, 8],
//      "width": 7, "verge": "rata(Clone)/Verge"},
//     {"type": "MeshCollider", "layer": "road"}],
//    "children": [{"name": "Verge", "components": [{"type": "MeshCollider", "layer": "obstacle"}]}]}

#include <cstdint>
#include <vector>

#include "engine/render/ModelFile.h"
#include "engine/road/RoadPath.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class Road : public Component {
 public:
  std::vector<Vec3> corners;               ///< the centre line's polygon, in driving order (y ignored)
  std::vector<float> radii;                ///< one arc radius per corner (0: a sharp corner)
  float width = 7;                         ///< from edge to edge
  ObjectRef verge;                         ///< carries the MeshCollider of the ground beside the road
  float reach = 60;                        ///< how far the ground beside the road reaches beyond it
  Vec3 surfaceColor{0.32f, 0.33f, 0.37f};  ///< the driving surface
  Vec3 lineColor{0.95f, 0.95f, 0.92f};     ///< edge lines, centre dashes, the kerbs' light blocks
  Vec3 kerbColor{0.8f, 0.1f, 0.1f};        ///< the kerbs' dark blocks
  Vec3 bankColor{0.93f, 0.95f, 1.0f};      ///< the snowbanks
  float bankWidth = 2.6f;                  ///< how far a snowbank reaches out from the edge
  float bankHeight = 0.6f;                 ///< its top

  void awake() override;

  /// The centre line (empty until the road has woken, or when its data is bad).
  const RoadPath& path() const { return path_; }
  /// The triangles the window draws, in the object's frame.
  const std::vector<MeshVertex>& mesh() const { return mesh_; }
  /// Changes whenever mesh() does: the number of times this road was built.
  std::uint64_t revision() const { return revision_; }

  /// Rebuilds everything from the fields (awake does this once).
  void rebuild();

  static void describe(TypeBuilder<Road>& t);

 private:
  struct Edges;
  static Edges edgesOf(const RoadPath& path, float halfWidth);
  void buildSurfaceCollider(const Edges& e);
  void buildVerge(const Edges& e);
  void buildDrawMesh(const Edges& e, float half);

  RoadPath path_;
  std::vector<MeshVertex> mesh_;
  std::uint64_t revision_ = 0;
};

}  // namespace lumora
