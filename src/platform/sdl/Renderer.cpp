#include "platform/sdl/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <typeindex>

#include "platform/math/Quat.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Model.h"
#include "platform/render/ModelFile.h"
#include "platform/road/Road.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/sdl/RenderMath.h"
#include "platform/sdl/RenderShaders.h"
#include "platform/sdl/ShadowMap.h"
#include "platform/sdl/Snow.h"

namespace lumora {

using namespace rendering;

namespace {

// The light of a scene without a Light, and of model pictures.
const Vec3 kDefaultToward = Vec3{0.35f, 0.8f, -0.45f}.normalized();
constexpr Vec3 kDefaultLight{0.75f, 0.73f, 0.7f};
constexpr Vec3 kDefaultAmbient{0.4f, 0.42f, 0.48f};

constexpr int kShadowQuality = 2;       // shadows from this quality level up
constexpr int kHighQuality = 3;         // snow and halos
constexpr float kShadowDistance = 150;  // units in front of the camera that get shadows, at most
constexpr int kMaxPicture = 1024;       // pixels across a model picture at most
constexpr int kWarmSize = 16;           // pixels across the frame the passes are warmed on

/// Per-instance data: the model matrix, the normal matrix, the tint and the glow.
struct Instance {
  float model[16];
  float normal[9];
  float tint[3];
  float glow;
};
constexpr int kInstanceFloats = 29;
static_assert(sizeof(Instance) == kInstanceFloats * sizeof(float));

Instance instanceFor(const Vec3& p, const Quat& q, const Vec3& s, const Vec3& tint, float glow) {
  Vec3 axes[3] = {q * Vec3::right(), q * Vec3::up(), q * Vec3::forward()};
  float scale[3] = {s.x, s.y, s.z};
  Instance in{};
  for (int c = 0; c < 3; ++c) {
    Vec3 m = axes[c] * scale[c];
    in.model[c * 4 + 0] = m.x;
    in.model[c * 4 + 1] = m.y;
    in.model[c * 4 + 2] = m.z;
    // The inverse transpose of rotation × scale: rotation × 1/scale. A flat axis keeps a
    // large finite factor; the shader normalises.
    float inv = std::fabs(scale[c]) > 1e-6f ? 1 / scale[c] : 1e6f;
    Vec3 n = axes[c] * inv;
    in.normal[c * 3 + 0] = n.x;
    in.normal[c * 3 + 1] = n.y;
    in.normal[c * 3 + 2] = n.z;
  }
  in.model[12] = p.x;
  in.model[13] = p.y;
  in.model[14] = p.z;
  in.model[15] = 1;
  in.tint[0] = tint.x;
  in.tint[1] = tint.y;
  in.tint[2] = tint.z;
  in.glow = glow;
  return in;
}

Vec3 column(const Instance& in, int c) { return {in.model[c * 4], in.model[c * 4 + 1], in.model[c * 4 + 2]}; }
Vec3 turned(const Instance& in, const Vec3& v) {
  return column(in, 0) * v.x + column(in, 1) * v.y + column(in, 2) * v.z;
}
Vec3 placed(const Instance& in, const Vec3& p) { return turned(in, p) + column(in, 3); }

/// Points the bound vertex array's per-instance attributes at an instance buffer: model matrix
/// (3..6), normal matrix (7..9), tint (10), glow (11). Each model has its own buffer, filled once
/// a frame, so the layout never changes (the software driver compiles code for each layout).
void pointInstances(GLuint buffer) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = sizeof(Instance);
  auto attr = [&](GLuint loc, GLint size, std::size_t offsetFloats) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetFloats * sizeof(float)));
    glVertexAttribDivisor(loc, 1);
  };
  for (GLuint c = 0; c < 4; ++c) attr(3 + c, 4, c * 4);
  for (GLuint c = 0; c < 3; ++c) attr(7 + c, 3, 16 + c * 3);
  attr(10, 3, 25);
  attr(11, 1, 28);
}

/// The light and fog the model programs shade with.
struct Lighting {
  Vec3 toward = kDefaultToward, color = kDefaultLight, ambient = kDefaultAmbient;
  Vec3 eye, fogColor;
  float fogStart = 1e9f, fogEnd = 2e9f;  // no fog
};

void setLighting(GLuint p, const Lighting& l) {
  setVec3(p, "uTowardLight", l.toward);
  setVec3(p, "uLightColor", l.color);
  setVec3(p, "uAmbient", l.ambient);
  setVec3(p, "uEye", l.eye);
  setVec3(p, "uFogColor", l.fogColor);
  glUniform2f(glGetUniformLocation(p, "uFog"), l.fogStart, l.fogEnd);
}

/// A billboard's corners: position, colour and alpha, place across the quad and softness.
constexpr int kBillboardFloats = 10;
void addBillboard(std::vector<float>& out, const Vec3& centre, const Vec3& right, const Vec3& up, float half,
                  const Vec3& color, float alpha, float soft) {
  static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k : {0, 1, 2, 0, 2, 3}) {
    float cx = kCorners[k][0], cy = kCorners[k][1];
    Vec3 p = centre + right * (cx * half) + up * (cy * half);
    out.insert(out.end(), {p.x, p.y, p.z, color.x, color.y, color.z, alpha, cx, cy, soft});
  }
}

/// What the model pictures change of OpenGL's state, put back as it was when this goes.
struct SavedState {
  GLint viewport[4] = {}, program = 0, vertexArray = 0, arrayBuffer = 0, activeTexture = 0, texture = 0;
  GLint packAlignment = 4, unpackAlignment = 4;
  GLfloat clear[4] = {};
  GLboolean depthTest = GL_FALSE, blend = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE, depthMask = GL_TRUE;
  SavedState() {
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  }
  ~SavedState() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_DEPTH_TEST, depthTest);
    set(GL_BLEND, blend);
    set(GL_CULL_FACE, cull);
    set(GL_SCISSOR_TEST, scissor);
    glDepthMask(depthMask);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
};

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

// ---- Meshes, targets and frames ----------------------------------------------------------------

struct Renderer::Mesh {
  GLuint vao = 0, vbo = 0, instances = 0;
  GLsizei vertices = 0;
  Vec3 low, high;  // bounds in the model's frame
  struct Part {
    Vec3 centre, half[3], color;  // a part's bounds (centre, half axes) in the model's frame
  };
  std::vector<Part> parts;  // where a glowing model's halos go, one a part
  ~Mesh() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &instances);
    glDeleteVertexArrays(1, &vao);
  }
  void upload(const Instance* first, std::size_t count) const {
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), first, GL_STREAM_DRAW);
  }
};

struct Renderer::Target {
  int width = 0, height = 0, samples = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint resolveFbo = 0, resolveColor = 0;  // samples > 0: the frame read back
  ~Target() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &resolveFbo);
    glDeleteRenderbuffers(1, &resolveColor);
  }
  /// The frame as RGBA bytes, OpenGL's rows (bottom first); a multisampled frame is resolved.
  std::vector<std::uint8_t> read() const {
    GLuint source = fbo;
    if (samples > 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
      glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      source = resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return rgba;
  }
};

/// Everything one frame draws, gathered from the world first.
struct Renderer::Frame {
  int width = 1, height = 1, quality = 0;
  Vec3 eye;
  Axes axes;
  float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
  Mat4 view{}, projection{}, viewProjection{};
  Lighting lighting;
  const Fog* fog = nullptr;
  struct Batch {
    const Mesh* mesh;
    std::size_t first;
    GLsizei count;
  };
  std::vector<Batch> batches;
  std::vector<Instance> instances;  // every batch's, one after the other (each model's buffer holds its own)
  std::vector<PlacedBox> boxes;     // each instance's bounds
  struct Glow {
    Vec3 centre, color;
    float radius, strength;
  };
  std::vector<Glow> glows;
  std::vector<const ParticleSystem*> bursts;
  float shadowReach = 0;            // units in front of the eye that get shadows
  std::optional<LightFrustum> sun;  // shadows this frame
};

Renderer::Renderer(std::filesystem::path assetsDir, std::ostream& log)
    : assets_(std::move(assetsDir)),
      log_(log),
      programs_(std::make_unique<Programs>()),
      shadowMap_(std::make_unique<ShadowMap>(log)),
      snow_(std::make_unique<Snow>()) {
  glGenVertexArrays(1, &billboardVao_);
  glGenBuffers(1, &billboardBuffer_);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer_);
  const GLsizei stride = kBillboardFloats * sizeof(float);
  const std::pair<GLint, std::size_t> attrs[] = {{3, 0}, {4, 3}, {3, 7}};  // position, colour, corner
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, attrs[a].first, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(attrs[a].second * sizeof(float)));
  }
  glBindVertexArray(0);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
}

Renderer::~Renderer() {
  for (auto& [key, texture] : pictures_) glDeleteTextures(1, &texture);
  meshes_.clear();
  target_.reset();
  glDeleteBuffers(1, &billboardBuffer_);
  glDeleteVertexArrays(1, &billboardVao_);
}

int Renderer::samplesFor(int qualityLevel) {
  static constexpr int kSamples[] = {0, 0, 2, 4};
  return kSamples[std::clamp(qualityLevel, 0, 3)];
}

const Renderer::Mesh& Renderer::mesh(const std::string& name) {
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

std::string Renderer::roadMesh(const Road& road) {
  // "#" never starts a model's name, so a road's triangles cannot meet a model file's. The
  // object's handle is never reused, so no two roads, nor two builds of one, share a key.
  const ObjectId id = road.gameObject().id();
  std::string key =
      "#road" + std::to_string(id.index) + "." + std::to_string(id.generation) + "." + std::to_string(road.revision());
  if (!meshes_.count(key)) meshes_.emplace(key, makeMesh(road.mesh()));
  return key;
}

std::unique_ptr<Renderer::Mesh> Renderer::makeMesh(std::vector<MeshVertex> vertices) {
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
    glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(a * sizeof(Vec3)));
  }
  glGenBuffers(1, &m->instances);
  pointInstances(m->instances);
  glBindVertexArray(0);
  return m;
}

std::unique_ptr<Renderer::Target> Renderer::makeTarget(int width, int height, int samples) {
  auto t = std::make_unique<Target>();
  t->width = width;
  t->height = height;
  t->samples = samples;
  auto storage = [&](GLuint rb, int s, GLenum format) {
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (s > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, width, height);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
  };
  glGenFramebuffers(1, &t->fbo);
  glGenRenderbuffers(1, &t->color);
  glGenRenderbuffers(1, &t->depth);
  storage(t->color, samples, GL_RGBA8);
  storage(t->depth, samples, GL_DEPTH_COMPONENT24);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete && samples > 0) {
    glGenFramebuffers(1, &t->resolveFbo);
    glGenRenderbuffers(1, &t->resolveColor);
    storage(t->resolveColor, 0, GL_RGBA8);
    glBindFramebuffer(GL_FRAMEBUFFER, t->resolveFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->resolveColor);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete ? std::move(t) : nullptr;
}

void Renderer::prepareTarget(int width, int height, int samples) {
  samples = std::min(samples, maxSamples_);
  if (target_ && target_->width == width && target_->height == height && target_->samples == samples) return;
  target_.reset();
  target_ = makeTarget(width, height, samples);
  if (!target_ && samples > 0) {
    log_ << "lumora: multisampling is not available here; drawing without it\n";
    maxSamples_ = 0;
    return prepareTarget(width, height, 0);
  }
  if (!target_)
    throw std::runtime_error("OpenGL cannot make a frame of " + std::to_string(width) + "x" + std::to_string(height));
}

void Renderer::loadTemplateModels(const World& world) {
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

void Renderer::preload(const World& world, int width, int height) {
  for (const Model* m : world.components<Model>()) {
    if (!m->model.empty()) mesh(m->model);
  }
  loadTemplateModels(world);
  draw(world, width, height);
  // Every pass once on a small frame, with stand-ins for what the scene does not show yet
  // (bursts, halos): at high and at low quality (a saved setting is applied only when the
  // scene starts) and at the current one. Then a model picture.
  int quality = std::clamp(world.display().qualityLevel(), 0, 3);
  for (int q : std::set<int>{kHighQuality, 0, quality}) {
    auto warm = makeTarget(kWarmSize, kWarmSize, std::min(samplesFor(q), maxSamples_));
    if (warm) drawScene(world, *warm, q, true);
  }
  if (!meshes_.empty()) {
    GLuint picture = paintPicture(*meshes_.begin()->second, kWarmSize);
    glDeleteTextures(1, &picture);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glFinish();
}

// ---- One frame -----------------------------------------------------------------------------------

void Renderer::draw(const World& world, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  int quality = std::clamp(world.display().qualityLevel(), 0, 3);
  prepareTarget(width, height, samplesFor(quality));
  drawScene(world, *target_, quality, false);

  // Onto the window (a multisampled frame is resolved on the way).
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::gather(const World& world, const Camera* camera, Frame& f) {
  if (camera) {
    // The camera is drawn where it is, not blended: its shake is set every frame, so its
    // placement is already this frame's.
    const Transform& ct = camera->transform();
    Quat look = ct.rotation();
    f.eye = ct.position();
    f.axes = {look * Vec3::right(), look * Vec3::up(), look * Vec3::forward()};
    f.nearClip = std::max(camera->nearClip, 1e-3f);
    f.farClip = std::max(camera->farClip, f.nearClip * 1.001f);
    f.fieldOfView = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
  } else {
    f.axes = {Vec3::right(), Vec3::up(), Vec3::forward()};
  }
  f.view = viewMatrix(f.eye, f.axes);
  f.projection =
      perspective(f.fieldOfView, static_cast<float>(f.width) / static_cast<float>(f.height), f.nearClip, f.farClip);
  f.viewProjection = multiply(f.projection, f.view);

  // The scene's light and fog (the first shown of each), its models by model, its bursts; each
  // kind walked in the order its objects were made, so instances and bursts keep the scene's order.
  const Light* light = world.shown<Light>().front();
  f.fog = world.shown<Fog>().front();
  std::map<std::string, std::vector<Instance>> byModel;
  for (const Model* m : world.shown<Model>()) {
    if (m->model.empty()) continue;
    World::DrawnPlacement at = world.drawnPlacement(m->gameObject());
    byModel[m->model].push_back(instanceFor(at.position, at.rotation, m->transform().lossyScale(), m->color, m->glow));
  }
  for (const Road* road : world.shown<Road>()) {
    if (road->mesh().empty()) continue;
    World::DrawnPlacement at = world.drawnPlacement(road->gameObject());
    byModel[roadMesh(*road)].push_back(
        instanceFor(at.position, at.rotation, road->transform().lossyScale(), {1, 1, 1}, 0));
  }
  for (const ParticleSystem* p : world.shown<ParticleSystem>()) f.bursts.push_back(p);
  // A road rebuilt, or gone with its scene, leaves its old triangles behind: let them go.
  std::erase_if(meshes_,
                [&](const auto& entry) { return entry.first.starts_with("#road") && !byModel.count(entry.first); });
  for (auto& [name, instances] : byModel) {
    const Mesh& m = mesh(name);
    f.batches.push_back({&m, f.instances.size(), static_cast<GLsizei>(instances.size())});
    Vec3 centre = (m.low + m.high) * 0.5f, half = (m.high - m.low) * 0.5f;
    for (const Instance& in : instances) {
      f.instances.push_back(in);
      PlacedBox box{placed(in, centre),
                    {turned(in, {half.x, 0, 0}), turned(in, {0, half.y, 0}), turned(in, {0, 0, half.z})}};
      f.boxes.push_back(box);
      if (in.glow <= 0 || f.quality < kHighQuality) continue;
      // A soft spot round each part, in the part's colour, about one and a half times its size.
      Vec3 tint{in.tint[0], in.tint[1], in.tint[2]};
      for (const Mesh::Part& part : m.parts) {
        Vec3 a = turned(in, part.half[0]), b = turned(in, part.half[1]), c = turned(in, part.half[2]);
        float radius = 1.6f * std::sqrt(dot(a, a) + dot(b, b) + dot(c, c)) + 0.05f;
        f.glows.push_back({placed(in, part.centre), part.color.scaled(tint), radius, std::min(in.glow, 1.0f)});
      }
    }
  }
  for (const Frame::Batch& b : f.batches)
    b.mesh->upload(f.instances.data() + b.first, static_cast<std::size_t>(b.count));

  Lighting& l = f.lighting;
  if (light) {
    l.toward = -(light->transform().forward());
    l.color = light->color * light->intensity;
    l.ambient = light->ambient;
  }
  l.eye = f.eye;
  l.fogColor = f.fog ? f.fog->color : camera ? camera->background : Vec3{};
  if (f.fog) {
    l.fogStart = f.fog->start;
    l.fogEnd = f.fog->end;
  }
}

void Renderer::drawScene(const World& world, Target& target, int quality, bool warm) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  const Camera* camera = Camera::main(world);
  Vec3 bg = camera ? camera->background : Vec3{0, 0, 0};
  glClearColor(bg.x, bg.y, bg.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera && !warm) return;

  Frame f;
  f.width = target.width;
  f.height = target.height;
  f.quality = quality;
  gather(world, camera, f);
  const Lighting& l = f.lighting;

  if (quality >= kShadowQuality && !f.boxes.empty() && shadowMap_->ready()) {
    float tanY = std::tan(f.fieldOfView * std::numbers::pi_v<float> / 360);
    // Up to the farthest model in view, the fog's end or the far plane, within reason.
    float seen = 0;
    for (const PlacedBox& b : f.boxes)
      seen = std::max(seen, dot(f.axes.forward, b.centre - f.eye) + b.reach(f.axes.forward));
    f.shadowReach =
        std::max(std::min({kShadowDistance, f.farClip, f.fog ? f.fog->end : kShadowDistance, seen}), f.nearClip * 2);
    ViewSlice slice{f.eye, f.axes,     tanY * static_cast<float>(f.width) / static_cast<float>(f.height),
                    tanY,  f.nearClip, f.shadowReach};
    f.sun = fitLightFrustum(-l.toward, slice, f.boxes, shadowMap_->size());
    if (f.sun) {
      drawShadowMap(f);
      glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
      glViewport(0, 0, target.width, target.height);
    }
  }

  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  GLuint program = f.sun ? programs_->shadowed : programs_->model;
  glUseProgram(program);
  setMat4(program, "uViewProjection", f.viewProjection);
  setLighting(program, l);
  if (f.sun) {
    setMat4(program, "uShadowMatrix", f.sun->toMap);
    setVec3(program, "uShadow", {f.sun->texelWorld, 0.8f * f.shadowReach, f.shadowReach});
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowMap_->texture());
    glActiveTexture(GL_TEXTURE0);
  }
  drawModels(f);

  drawBillboards(f, world, warm);
  if (quality >= kHighQuality && (warm || (f.fog && f.fog->snow))) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    float pixel = 2 * std::tan(f.fieldOfView * std::numbers::pi_v<float> / 360) / static_cast<float>(f.height);
    snow_->draw(programs_->snow, {f.view, f.projection, f.eye, f.axes.forward, pixel}, world.time().now);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
}

void Renderer::drawModels(const Frame& frame, const std::vector<bool>* moving, bool drawMoving) const {
  for (std::size_t i = 0; i < frame.batches.size(); ++i) {
    const Frame::Batch& b = frame.batches[i];
    if (moving && (*moving)[i] != drawMoving) continue;
    glBindVertexArray(b.mesh->vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, b.mesh->vertices, b.count);
  }
  glBindVertexArray(0);
}

void Renderer::drawShadowMap(const Frame& f) {
  constexpr std::size_t kFloats = kInstanceFloats;
  ShadowState now;
  now.frustum = f.sun->viewProjection;
  for (const Frame::Batch& b : f.batches) now.batches.emplace_back(b.mesh, b.count);
  now.instances.assign(reinterpret_cast<const float*>(f.instances.data()),
                       reinterpret_cast<const float*>(f.instances.data() + f.instances.size()));
  bool sameLayout = shadowState_ && shadowState_->frustum == now.frustum && shadowState_->batches == now.batches;
  // A still scene (a menu, a pause, a car waiting at the start) keeps the map it has.
  if (sameLayout && shadowState_->instances == now.instances) return;

  // A model that moves joins the moving ones: the still ones' depth is drawn once more without
  // it, and from then on it is drawn over a copy of that depth, alone with the others moving.
  bool stillChanged = !sameLayout;
  now.moving.assign(f.batches.size(), false);
  if (sameLayout) {
    now.moving = shadowState_->moving;
    for (std::size_t i = 0; i < f.batches.size(); ++i) {
      auto from = static_cast<std::ptrdiff_t>(f.batches[i].first * kFloats);
      auto to = from + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(f.batches[i].count) * kFloats);
      bool moved =
          !std::equal(now.instances.begin() + from, now.instances.begin() + to, shadowState_->instances.begin() + from);
      if (moved && !now.moving[i]) now.moving[i] = stillChanged = true;
    }
  }

  const int size = shadowMap_->size();
  glViewport(0, 0, size, size);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // The far sides of the solids (seen from the light, the map's frame winds them the other way
  // round): lit surfaces are never compared with themselves. A little slope bias for thin parts.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 2.0f);
  glUseProgram(programs_->depth);
  setMat4(programs_->depth, "uViewProjection", f.sun->viewProjection);
  if (stillChanged) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap_->stillFramebuffer());
    glClear(GL_DEPTH_BUFFER_BIT);
    drawModels(f, &now.moving, false);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, shadowMap_->stillFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowMap_->framebuffer());
  glBlitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowMap_->framebuffer());
  drawModels(f, &now.moving, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CULL_FACE);
  shadowState_ = std::move(now);
}

void Renderer::drawBillboards(const Frame& f, const World& world, bool warm) {
  // Particle bursts: billboards facing the camera, fading over their lifetime.
  std::vector<float> quads;
  const Vec3 right = f.axes.right, up = f.axes.up;
  double now = world.time().now;
  for (const ParticleSystem* p : f.bursts) {
    double age = now - p->lastPlayed();
    if (p->lastPlayed() < 0 || age < 0 || age >= p->lifetime || p->lifetime <= 0) continue;
    float t = static_cast<float>(age), life = t / p->lifetime;
    Vec3 origin = world.drawnPlacement(p->gameObject()).position;
    std::uint32_t seed = static_cast<std::uint32_t>(std::hash<std::string>{}(p->gameObject().name())) +
                         static_cast<std::uint32_t>(p->timesPlayed()) * 7919u;
    float half = p->size * (1 - 0.5f * life) / 2;
    for (int i = 0; i < p->count; ++i) {
      auto n = static_cast<std::uint32_t>(i);
      float a = 2 * std::numbers::pi_v<float> * hash01(seed, n * 3);
      float z = 2 * hash01(seed, n * 3 + 1) - 1;
      float r = std::sqrt(std::max(0.0f, 1 - z * z));
      Vec3 dir{r * std::cos(a), std::fabs(z), r * std::sin(a)};  // a burst upward and out
      float speed = p->speed * (0.4f + 0.6f * hash01(seed, n * 3 + 2));
      Vec3 c = origin + dir * (speed * t) + Vec3{0, -2.0f * t * t, 0};
      addBillboard(quads, c, right, up, half, p->color, 1 - life, 0);
    }
  }
  Vec3 ahead = f.eye + f.axes.forward * (f.nearClip * 4);
  if (warm) addBillboard(quads, ahead, right, up, f.nearClip, {1, 1, 1}, 0.5f, 0);
  std::size_t flat = quads.size();

  // Halos round glowing models, added to the frame. Each is brought toward the eye by its
  // radius, so the model it surrounds does not cut it, while what stands in front still does.
  if (f.quality >= kHighQuality) {
    for (const Frame::Glow& g : f.glows) {
      Vec3 toEye = f.eye - g.centre;
      float distance = toEye.length();
      if (distance <= g.radius + f.nearClip) continue;
      addBillboard(quads, g.centre + toEye * (g.radius / distance), right, up, g.radius, g.color, 0.55f * g.strength,
                   1);
    }
    if (warm) addBillboard(quads, ahead, right, up, f.nearClip, {1, 1, 1}, 0.5f, 1);
  }
  if (quads.empty()) return;

  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glUseProgram(programs_->billboard);
  setMat4(programs_->billboard, "uViewProjection", f.viewProjection);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(), GL_STREAM_DRAW);
  auto vertices = [](std::size_t floats) { return static_cast<GLsizei>(floats / kBillboardFloats); };
  if (flat > 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, vertices(flat));
  }
  if (quads.size() > flat) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawArrays(GL_TRIANGLES, vertices(flat), vertices(quads.size() - flat));
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

Image Renderer::capture() {
  Image img;
  if (!target_) return img;
  const Target& t = *target_;
  std::vector<std::uint8_t> rgba = t.read();
  img.width = t.width;
  img.height = t.height;
  img.rgb.resize(static_cast<std::size_t>(t.width) * t.height * 3);
  for (int y = 0; y < t.height; ++y) {
    const std::uint8_t* src =
        rgba.data() + static_cast<std::size_t>(t.height - 1 - y) * t.width * 4;  // OpenGL: bottom row first
    std::uint8_t* dst = img.rgb.data() + static_cast<std::size_t>(y) * t.width * 3;
    for (int x = 0; x < t.width; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return img;
}

// ---- Model pictures ------------------------------------------------------------------------------

unsigned Renderer::modelPicture(const std::string& model, int pixels) {
  pixels = std::clamp(pixels, 1, kMaxPicture);
  auto key = std::make_pair(model, pixels);
  if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
  SavedState saved;
  GLuint texture = paintPicture(mesh(model), pixels);
  pictures_.emplace(std::move(key), texture);
  return texture;
}

unsigned Renderer::paintPicture(const Mesh& m, int pixels) {
  auto target = makeTarget(pixels, pixels, std::min(4, maxSamples_));
  if (!target) target = makeTarget(pixels, pixels, 0);
  if (!target)
    throw std::runtime_error("OpenGL cannot make a picture of " + std::to_string(pixels) + "x" +
                             std::to_string(pixels));
  glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
  glViewport(0, 0, pixels, pixels);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Vec3 centre = (m.low + m.high) * 0.5f, half = (m.high - m.low) * 0.5f;
  float radius = half.length();
  if (m.vertices > 0 && radius > 1e-6f) {
    // From the front left (the model faces +z, its left is -x), a little above; far enough
    // back that every corner of its bounds stands inside the margin.
    constexpr float kFieldOfView = 30, kMargin = 0.08f;
    Axes axes = lookAlong(-Vec3{-0.55f, 0.42f, 0.72f});
    float inside = std::tan(kFieldOfView * std::numbers::pi_v<float> / 360) * (1 - 2 * kMargin);
    float distance = 0;
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 v{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z};
      float x = std::fabs(dot(axes.right, v)), y = std::fabs(dot(axes.up, v)), z = dot(axes.forward, v);
      distance = std::max(distance, z + std::max(x, y) / inside);
    }
    Vec3 eye = centre - axes.forward * distance;
    float nearClip = std::max(distance - radius * 1.01f, distance * 0.01f), farClip = distance + radius * 1.01f;
    Mat4 viewProjection = multiply(perspective(kFieldOfView, 1, nearClip, farClip), viewMatrix(eye, axes));

    Instance one = instanceFor(Vec3::zero(), Quat::identity(), Vec3::one(), Vec3::one(), 0);
    m.upload(&one, 1);
    Lighting l;
    l.toward = Vec3{-0.3f, 0.8f, 0.52f}.normalized();  // the faces seen: top, then front, then left side
    l.eye = eye;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(programs_->model);
    setMat4(programs_->model, "uViewProjection", viewProjection);
    setLighting(programs_->model, l);
    glBindVertexArray(m.vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, m.vertices, 1);
  }

  // The frame holds colour × coverage over a clear background: straight alpha for the UI.
  std::vector<std::uint8_t> rgba = target->read();
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    unsigned a = rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      rgba[i + c] = a ? static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a)) : 0;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels, pixels, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return texture;
}

}  // namespace lumora
