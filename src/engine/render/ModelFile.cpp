/*
 * Reads model JSON into a list of parts and turns such a list into triangles for drawing.
 * loadModelFile checks the name, reads the file and passes its text to parseModel, where a Reader
 * collects the problems of all parts and one LoadError reports them together. buildMesh is a
 * separate later step: for each part a PartBuilder makes a unit-sized shape, then scales, turns
 * and moves it into the model's frame, appending to one shared vertex list. It does no checking of
 * its own and relies on sizes being >= 0, as parseModel ensures.
 */
#include "engine/render/ModelFile.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>

#include "engine/math/Quat.h"
#include "engine/scene/DataFile.h"
#include "engine/scene/SceneLoader.h"

namespace lumora {

namespace {

using json = nlohmann::json;

/// Most parts one model may have: each becomes up to a few hundred triangles.
constexpr std::size_t kMaxParts = 10000;

// ---- Reading ---------------------------------------------------------------------------------

struct Reader {
  // A reference, so the caller's string has to outlive the Reader.
  const std::string& file;
  std::vector<std::string> problems;

  void problem(const std::string& where, const std::string& what) { problems.push_back(file + ": " + where + what); }

  // Reads an optional field. An absent key counts as success and leaves the default in `out`; a
  // bad value is recorded and also leaves `out` alone. The result tells the caller whether a
  // further range check makes sense.
  bool vector(const json& part, const char* key, Vec3& out, const std::string& where) {
    if (!part.contains(key)) return true;
    const json& j = part[key];
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
      problem(where, std::string("\"") + key + "\": expected a list of three numbers [x, y, z]");
      return false;
    }
    auto v = boundedVector(j, kMaxCoordinate);
    if (!v) {
      problem(where, std::string("\"") + key + "\": expected numbers of at most 1e6 in size");
      return false;
    }
    out = *v;
    return true;
  }

  // Records problems and carries on where it can, so that one load shows the author every mistake
  // in a part. Messages count parts from 1: index 0 is reported as "part 1".
  void part(const json& j, std::size_t index, ModelData& out) {
    std::string where = "part " + std::to_string(index + 1) + ": ";
    if (!j.is_object()) return problem(where, "expected an object {\"shape\": ..., \"size\": [x, y, z], ...}");
    static const std::set<std::string> keys{"shape", "size", "position", "rotation", "color"};
    for (auto& [key, value] : j.items()) {
      if (!keys.contains(key))
        problem(where, "unknown field \"" + key + "\" (expected shape, size, position, rotation, color)");
    }
    ModelPart p;
    static const std::vector<std::pair<std::string, Shape>> shapes{{"box", Shape::Box},
                                                                   {"cylinder", Shape::Cylinder},
                                                                   {"cone", Shape::Cone},
                                                                   {"sphere", Shape::Sphere},
                                                                   {"wedge", Shape::Wedge}};
    if (!j.contains("shape") || !j["shape"].is_string()) {
      problem(where, "\"shape\": expected one of box, cylinder, cone, sphere, wedge");
    } else {
      std::string name = j["shape"].get<std::string>();
      bool known = false;
      for (auto& [n, s] : shapes) {
        if (n == name) p.shape = s, known = true;
      }
      if (!known)
        problem(where, "\"shape\": unknown primitive '" + name + "' (expected box, cylinder, cone, sphere or wedge)");
    }
    // Size is the one vector that must be given, and vector() accepts an absent key, so absence is
    // tested first. The sign test runs only on a well-formed value, which avoids a second message
    // for the same mistake.
    if (!j.contains("size")) {
      problem(where, "\"size\": missing (expected [x, y, z], each >= 0)");
    } else if (vector(j, "size", p.size, where) && (p.size.x < 0 || p.size.y < 0 || p.size.z < 0)) {
      problem(where, "\"size\": expected sizes >= 0");
    }
    vector(j, "position", p.position, where);
    vector(j, "rotation", p.rotation, where);
    if (vector(j, "color", p.color, where)) {
      for (float c : {p.color.x, p.color.y, p.color.z}) {
        if (c < 0 || c > 1) {
          problem(where, "\"color\": expected red, green, blue each 0..1");
          // One message per colour is enough, even if two channels are out of range.
          break;
        }
      }
    }
    // Added even after a problem; parseModel throws in that case, so a half-read part never
    // reaches a caller.
    out.parts.push_back(p);
  }
};

// Lets through only names that stay inside the models folder: slashes, backslashes and colons are
// refused, and so is a leading dot, which rules out "..". "car.v2" passes, "../car" does not.
bool isPlainName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  // Unsigned, because isalnum is undefined for the negative values a plain char can hold for
  // non-ASCII bytes.
  for (unsigned char ch : name) {
    if (!(std::isalnum(ch) || ch == '_' || ch == '-' || ch == '.' || ch == ' ')) return false;
  }
  return true;
}

// ---- Shapes ------------------------------------------------------------------------------------

/// Collects triangles of one part: corners given in the unit shape's frame (-0.5..0.5).
struct PartBuilder {
  const ModelPart& part;
  Quat rotation;
  std::vector<MeshVertex>& out;

  // The order matters: scale along the part's own axes first, then rotate, then move. Rotating
  // before scaling would skew the part.
  Vec3 place(Vec3 unit) const { return part.position + rotation * unit.scaled(part.size); }
  /// A normal of the unit shape, carried through the part's stretch and turn.
  Vec3 turn(Vec3 unitNormal) const {
    // Normals scale by the inverse of the size, or they would tilt off a stretched surface: for
    // size (1, 1, 2) a wedge's slope normal (0, 1, 1) becomes (0, 1, 0.5) before normalizing. A
    // size of 0 uses 1e6 in place of a division by zero, so a part flattened to a plate still gets
    // finite normals.
    auto inv = [](float s) { return s > 1e-6f ? 1 / s : 1e6f; };
    Vec3 n{unitNormal.x * inv(part.size.x), unitNormal.y * inv(part.size.y), unitNormal.z * inv(part.size.z)};
    return (rotation * n).normalized();
  }
  void triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc) {
    out.push_back({place(a), turn(na), part.color});
    out.push_back({place(b), turn(nb), part.color});
    out.push_back({place(c), turn(nc), part.color});
  }
  void flat(Vec3 a, Vec3 b, Vec3 c, Vec3 n) { triangle(a, b, c, n, n, n); }
  /// Sides round a curved part: more for a big part than for a small one, which is seen small.
  /// Seen from the game's cameras a 2-unit part is a few dozen pixels across.
  int roundSides() const {
    // Extent 0 gives 6 sides, 2 gives 12, and anything from about 3.3 up stays at 16.
    float extent = std::max({part.size.x, part.size.y, part.size.z});
    return std::clamp(static_cast<int>(std::lround(6 + 3 * extent)), 6, 16);
  }
  // Corners go round the edge in order, since the split runs along the diagonal from a to c;
  // another order would make the halves overlap or leave a gap.
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    flat(a, b, c, n);
    flat(a, c, d, n);
  }

  void box() {
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
      for (float s : {-1.0f, 1.0f}) {
        // Fixes the coordinate on `axis` at this face and puts u and v on the next two, wrapping
        // round: for axis 1 they land on z and x. Indexing from &p.x needs Vec3 to keep x, y and z
        // as consecutive floats.
        auto corner = [&](float u, float v) {
          Vec3 p;
          float* c = &p.x;
          c[axis] = s * h;
          c[(axis + 1) % 3] = u;
          c[(axis + 2) % 3] = v;
          return p;
        };
        Vec3 n;
        (&n.x)[axis] = s;
        quad(corner(-h, -h), corner(h, -h), corner(h, h), corner(-h, h), n);
      }
    }
  }

  void wedge() {
    const float h = 0.5f;
    // Bottom, back, the slope, and the two triangular sides.
    quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    quad({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});
    // The slope runs from the top back edge to the bottom front edge, so its unit normal points
    // equally up and forward; turn() corrects it for the real size.
    quad({-h, h, -h}, {h, h, -h}, {h, -h, h}, {-h, -h, h}, Vec3{0, 1, 1}.normalized());
    flat({-h, -h, -h}, {-h, h, -h}, {-h, -h, h}, {-1, 0, 0});
    flat({h, -h, -h}, {h, h, -h}, {h, -h, h}, {1, 0, 0});
  }

  /// Cylinder (topRadius 0.5) or cone (topRadius 0) along y.
  void tube(float topRadius) {
    const int n = roundSides();
    const float h = 0.5f, r = 0.5f;
    auto ring = [&](int i, float radius, float y) {
      float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
      return Vec3{radius * std::cos(a), y, radius * std::sin(a)};
    };
    // Side normals lean up on a cone: the slope over the height.
    float lean = (r - topRadius) / (2 * h);
    // Each step builds one side and its slice of the caps. Doubling a base point of radius 0.5
    // gives a horizontal normal of length 1, to which lean adds the upward part: 0 for a cylinder,
    // 0.5 for a cone. Normals differ at the two edges, so shading runs smoothly round the side.
    for (int i = 0; i < n; ++i) {
      Vec3 b0 = ring(i, r, -h), b1 = ring(i + 1, r, -h);
      Vec3 t0 = ring(i, topRadius, h), t1 = ring(i + 1, topRadius, h);
      Vec3 n0 = Vec3{b0.x * 2, lean, b0.z * 2}.normalized(), n1 = Vec3{b1.x * 2, lean, b1.z * 2}.normalized();
      triangle(b0, b1, t1, n0, n1, n1);
      // On a cone t0 and t1 are both the tip, so the second side triangle and the top cap would
      // have no area.
      if (topRadius > 0) {
        triangle(b0, t1, t0, n0, n1, n0);
        flat({0, h, 0}, t1, t0, {0, 1, 0});
      }
      flat({0, -h, 0}, b0, b1, {0, -1, 0});
    }
  }

  void sphere() {
    // Half as many rings as segments, but at least 3: 6 segments give 3 rings and 16 give 8, which
    // makes 224 triangles at the finest.
    const int segments = roundSides(), rings = std::max(3, segments / 2);
    auto point = [&](int ring, int seg) {
      float theta = std::numbers::pi_v<float> * static_cast<float>(ring) / static_cast<float>(rings);  // from the top
      float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(seg) / static_cast<float>(segments);
      return Vec3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    };
    for (int i = 0; i < rings; ++i) {
      for (int j = 0; j < segments; ++j) {
        // Points lie on a sphere of radius 1, so each serves directly as its own normal and is
        // halved to fit the unit shape.
        Vec3 a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
        // At the top pole a and d coincide, and at the bottom pole b and c do, so each of those
        // rings needs just one triangle per segment.
        if (i > 0) triangle(a * 0.5f, b * 0.5f, d * 0.5f, a, b, d);
        if (i < rings - 1) triangle(b * 0.5f, c * 0.5f, d * 0.5f, b, c, d);
      }
    }
  }
};

}  // namespace

ModelData parseModel(const std::string& text, const std::string& file) {
  Reader r{file, {}};
  ModelData out;
  json j = parseDataJson(text, file);
  // Without a list of parts there is nothing to go through, so this throws at once instead of
  // joining the collected problems.
  if (!j.is_object() || !j.contains("parts") || !j["parts"].is_array()) {
    throw LoadError({file + ": expected an object {\"parts\": [...]}"});
  }
  if (j["parts"].size() > kMaxParts) {
    throw LoadError({file + ": " + std::to_string(j["parts"].size()) + " parts, more than the " +
                     std::to_string(kMaxParts) + " a model may have"});
  }
  for (auto& [key, value] : j.items()) {
    if (key != "parts") r.problem("", "unknown field \"" + key + "\" (expected \"parts\")");
  }
  const json& parts = j["parts"];
  for (std::size_t i = 0; i < parts.size(); ++i) r.part(parts[i], i, out);
  // Thrown only after all parts are read, so the error lists everything found.
  if (!r.problems.empty()) throw LoadError(std::move(r.problems));
  return out;
}

ModelData loadModelFile(const std::filesystem::path& assetsDir, const std::string& name) {
  // Checked before the name becomes part of a path, so a refused name never touches the disk.
  if (!isPlainName(name)) {
    throw LoadError({"model '" + name + "': expected a plain model name (letters, digits, _ - . and spaces)"});
  }
  std::filesystem::path path = assetFile(assetsDir, "models", name);
  return parseModel(readDataFile(path, "no such model '" + name + "'"), path.string());
}

std::vector<MeshVertex> buildMesh(const ModelData& model) {
  std::vector<MeshVertex> out;
  for (const ModelPart& part : model.parts) {
    // The builder holds references to the part and to `out`, so each part's triangles are appended
    // after those of the part before, in file order.
    PartBuilder b{part, Quat::euler(part.rotation), out};
    switch (part.shape) {
      case Shape::Box:
        b.box();
        break;
      case Shape::Wedge:
        b.wedge();
        break;
      case Shape::Cylinder:
        b.tube(0.5f);
        break;
      case Shape::Cone:
        b.tube(0);
        break;
      case Shape::Sphere:
        b.sphere();
        break;
    }
  }
  return out;
}

}  // namespace lumora
