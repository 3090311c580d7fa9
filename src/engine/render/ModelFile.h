#pragma once
// Model files: assets/models/NAME.json, a list of coloured primitives in the model's own frame
// (the world's convention: left-handed, y up, Euler degrees applied z, then x, then y):
//
//   {"parts": [
//     {"shape": "box", "size": [1.6, 0.5, 3], "position": [0, 0.45, 0], "rotation": [0, 0, 0],
//      "color": [0.8, 0.1, 0.1]},
//     {"shape": "cylinder", "size": [0.6, 0.3, 0.6], "position": [0.8, 0.3, 1], "rotation": [0, 0, 90]}]}
//
// Every shape fills the box `size` (full extents, each >= 0) centred on `position`: box;
// cylinder and cone stand along y (the cone's tip at the top); sphere is the ellipsoid inside
// the box; wedge is a ramp, full height at the back (-z) and sloping down to the front (+z).
// `position` and `rotation` default to zero, `color` to white. Every number is at most 1e6 in
// size and a model has at most 10000 parts. A file with any problem is refused whole
// (LoadError), each problem naming the file, the part and what was expected.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/Vec3.h"

namespace lumora {

enum class Shape { Box, Cylinder, Cone, Sphere, Wedge };

struct ModelPart {
  Shape shape = Shape::Box;
  Vec3 size{1, 1, 1};   ///< full extents along the part's x, y, z (model units, >= 0)
  Vec3 position;        ///< the part's centre in the model's frame
  Vec3 rotation;        ///< Euler degrees
  Vec3 color{1, 1, 1};  ///< red, green, blue 0..1
};

struct ModelData {
  std::vector<ModelPart> parts;
};

/// One corner of a triangle, as the renderer uploads it.
struct MeshVertex {
  Vec3 position;  ///< model frame
  Vec3 normal;    ///< model frame, unit length
  Vec3 color;     ///< red, green, blue 0..1
};

/// Parses model JSON text; `file` names it in messages. Throws LoadError.
ModelData parseModel(const std::string& text, const std::string& file);
/// Reads assets/models/NAME.json. An unsafe or missing name throws LoadError too.
ModelData loadModelFile(const std::filesystem::path& assetsDir, const std::string& name);
/// The model's triangles (three vertices each), flat-shaded, outward normals.
std::vector<MeshVertex> buildMesh(const ModelData& model);

}  // namespace lumora
