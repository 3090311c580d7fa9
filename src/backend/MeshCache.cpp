#include "backend/MeshCache.h"

#include <nlohmann/json.hpp>
#include <set>
#include <typeindex>

#include "backend/RenderShaders.h"
#include "engine/render/Model.h"
#include "engine/render/ModelFile.h"
#include "engine/road/Road.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace lumora::rendering {

namespace {

/// Points the bound vertex array's per-instance attributes at an instance buffer: model matrix
/// (3..6), normal matrix (7..9), tint (10), glow (11). Each model has its own buffer, filled once
/// a frame, so the layout never changes (the software driver compiles code for each layout).
void pointInstances(GLuint buffer) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = sizeof(Instance);
  auto attr = [&](GLuint loc, GLint size, std::size_t offsetFloats) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetFloats * sizeof(float)));
    glVertexAttribDivisor(loc, 1);
  };
  for (GLuint c = 0; c < 4; ++c) attr(3 + c, 4, std::size_t{c} * 4);
  for (GLuint c = 0; c < 3; ++c) attr(7 + c, 3, 16 + c * 3);
  attr(10, 3, 25);
  attr(11, 1, 28);
}

/// Triangles in a stretch of a large mesh: small enough that a pass over a small part of the
/// screen skips most of a road's, large enough that a stretch is worth a draw call of its own.
constexpr std::size_t kRunTriangles = 96;

/// A mesh of more than a few stretches, cut into them in the order its triangles come (a
/// road's are laid along it, so each stretch covers a short piece of it).
std::vector<Mesh::Run> runsOf(const std::vector<MeshVertex>& vertices) {
  std::vector<Mesh::Run> runs;
  const std::size_t perRun = kRunTriangles * 3;
  if (vertices.size() < 4 * perRun) return runs;
  for (std::size_t first = 0; first < vertices.size(); first += perRun) {
    const std::size_t end = std::min(first + perRun, vertices.size());
    Mesh::Run run{static_cast<GLint>(first), static_cast<GLsizei>(end - first), vertices[first].position,
                  vertices[first].position};
    for (std::size_t i = first; i < end; ++i) {
      const Vec3& p = vertices[i].position;
      run.low = {std::min(run.low.x, p.x), std::min(run.low.y, p.y), std::min(run.low.z, p.z)};
      run.high = {std::max(run.high.x, p.x), std::max(run.high.y, p.y), std::max(run.high.z, p.z)};
    }
    runs.push_back(run);
  }
  return runs;
}

std::unique_ptr<Mesh> makeMesh(std::vector<MeshVertex> vertices) {
  auto m = std::make_unique<Mesh>();
  m->vertices = static_cast<GLsizei>(vertices.size());
  if (!vertices.empty()) m->low = m->high = vertices[0].position;
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
    // Every triangle wound the same way round its outward normal, so the shadow pass can tell
    // a solid's far side from its near one.
    MeshVertex* t = &vertices[i];
    Vec3 n = t[0].normal + t[1].normal + t[2].normal;
    if (dot(cross(t[1].position - t[0].position, t[2].position - t[0].position), n) < 0) std::swap(t[1], t[2]);
  }
  for (const MeshVertex& v : vertices) {
    m->low = {std::min(m->low.x, v.position.x), std::min(m->low.y, v.position.y), std::min(m->low.z, v.position.z)};
    m->high = {std::max(m->high.x, v.position.x), std::max(m->high.y, v.position.y), std::max(m->high.z, v.position.z)};
  }
  glGenVertexArrays(1, &m->vao);
  glGenBuffers(1, &m->vbo);
  glBindVertexArray(m->vao);
  glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
               GL_STATIC_DRAW);
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), bufferOffset(a * sizeof(Vec3)));
  }
  glGenBuffers(1, &m->instances);
  pointInstances(m->instances);
  glBindVertexArray(0);
  m->runs = runsOf(vertices);
  return m;
}

/// Every model named in a template and in the templates its fields name in turn.
void templateModels(const Blueprint& bp, std::set<const Blueprint*>& seen, std::set<std::string>& models) {
  if (!seen.insert(&bp).second) return;
  for (const BlueprintNode& node : bp.nodes) {
    for (const ComponentSpec& described : node.components) {
      for (const auto& [field, value] : described.fields) {
        if (auto* name = std::get_if<std::string>(&value);
            name && described.type && described.type->is<Model>() && field->name == "model") {
          models.insert(*name);
        } else if (auto* t = std::get_if<TemplateSpec>(&value); t && *t) {
          templateModels(**t, seen, models);
        } else if (auto* list = std::get_if<std::vector<TemplateSpec>>(&value)) {
          for (const TemplateSpec& e : *list) {
            if (e) templateModels(*e, seen, models);
          }
        }
      }
    }
  }
}

}  // namespace

const Mesh& MeshCache::mesh(const std::string& name) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return *it->second;
  ModelData model = loadModelFile(assets_, name);
  std::vector<Mesh::Part> parts;
  for (const ModelPart& part : model.parts) {
    Quat q = Quat::euler(part.rotation);
    parts.push_back(
        {part.position,
         {q * Vec3{part.size.x / 2, 0, 0}, q * Vec3{0, part.size.y / 2, 0}, q * Vec3{0, 0, part.size.z / 2}},
         part.color});
  }
  std::unique_ptr<Mesh> m = makeMesh(buildMesh(model));
  m->parts = std::move(parts);
  return *meshes_.emplace(name, std::move(m)).first->second;
}

std::string MeshCache::roadMesh(const Road& road) {
  // "#" never starts a model's name, so a road's triangles cannot meet a model file's. The
  // object's handle is never reused, so no two roads, nor two builds of one, share a key.
  const ObjectId id = road.gameObject().id();
  std::string key =
      "#road" + std::to_string(id.index) + "." + std::to_string(id.generation) + "." + std::to_string(road.revision());
  if (!meshes_.count(key)) meshes_.emplace(key, makeMesh(road.mesh()));
  return key;
}

void MeshCache::loadTemplateModels(const World& world) {
  std::set<const Blueprint*> seen;
  std::set<std::string> models;
  for (GameObject* o : world.objects()) {
    for (auto& c : o->components()) {
      const Component& component = *c;
      const ComponentType* type = world.registry().find(std::type_index(typeid(component)));
      if (!type) continue;
      for (const FieldInfo& field : type->fields()) {
        if (field.kind != FieldKind::Template && field.kind != FieldKind::TemplateList) continue;
        // A template field reads as its name (or a list of names); the loader keeps every
        // template it has read, so this looks them up without reading files again.
        nlohmann::json names = field.read(component);
        if (!names.is_array()) names = nlohmann::json::array({names});
        for (const nlohmann::json& name : names) {
          if (name.is_string() && !name.get<std::string>().empty()) {
            templateModels(*world.loader().objectTemplate(name.get<std::string>()), seen, models);
          }
        }
      }
    }
  }
  for (const std::string& name : models) {
    if (!name.empty()) mesh(name);
  }
}

void MeshCache::preload(const World& world) {
  for (const Model* m : world.components<Model>()) {
    if (!m->model.empty()) mesh(m->model);
  }
  loadTemplateModels(world);
}

}  // namespace lumora::rendering
