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
#include <unordered_map>

#include "platform/math/Quat.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Model.h"
#include "platform/render/ModelFile.h"
#include "platform/render/StillSet.h"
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

/// How a frame or image sees the world: its view and projection, near clip and size in pixels.
struct rendering::Seen {
  Mat4 viewProjection;
  float nearClip;
  int width, height;
};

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

bool sameLight(const Lighting& a, const Lighting& b) {
  return a.toward == b.toward && a.color == b.color && a.ambient == b.ambient && a.fogColor == b.fogColor &&
         a.fogStart == b.fogStart && a.fogEnd == b.fogEnd;
}

bool sameAxes(const Axes& a, const Axes& b) { return a.right == b.right && a.up == b.up && a.forward == b.forward; }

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

/// A box along the world's axes.
struct Bounds {
  Vec3 low, high;
  bool meets(const Bounds& o) const {
    return low.x <= o.high.x && o.low.x <= high.x && low.y <= o.high.y && o.low.y <= high.y && low.z <= o.high.z &&
           o.low.z <= high.z;
  }
  Vec3 corner(int k) const { return {k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z}; }
};

Bounds boundsOf(const PlacedBox& b) {
  Vec3 reach{b.reach(Vec3::right()), b.reach(Vec3::up()), b.reach(Vec3::forward())};
  return {b.centre - reach, b.centre + reach};
}

/// The pixels of the frame or image `seen` that the boxes may cover, a pixel more all round;
/// all of them where one reaches behind the eye. Nothing when none is in it. A light's
/// frustum (orthographic) is seen with a near clip of 0.
std::optional<ScreenRect> screenRect(const std::vector<Bounds>& boxes, const Seen& seen) {
  const Mat4& m = seen.viewProjection;
  const int width = seen.width, height = seen.height;
  float x0 = static_cast<float>(width), y0 = static_cast<float>(height), x1 = 0, y1 = 0;
  for (const Bounds& b : boxes) {
    for (int k = 0; k < 8; ++k) {
      Vec3 p = b.corner(k);
      float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
      if (w <= seen.nearClip * 0.5f) return ScreenRect{0, 0, width, height};
      float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
      float sx = (cx / w + 1) * 0.5f * static_cast<float>(width), sy = (cy / w + 1) * 0.5f * static_cast<float>(height);
      x0 = std::min(x0, sx);
      y0 = std::min(y0, sy);
      x1 = std::max(x1, sx);
      y1 = std::max(y1, sy);
    }
  }
  int left = std::clamp(static_cast<int>(std::floor(x0)) - 1, 0, width),
      bottom = std::clamp(static_cast<int>(std::floor(y0)) - 1, 0, height),
      right = std::clamp(static_cast<int>(std::ceil(x1)) + 1, 0, width),
      top = std::clamp(static_cast<int>(std::ceil(y1)) + 1, 0, height);
  if (right <= left || top <= bottom) return std::nullopt;
  return ScreenRect{left, bottom, right - left, top - bottom};
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/// Where a box's shadow may fall along `travel` (the light's way): the box swept toward the
/// ground below it, or a little beyond.
Bounds shadowFall(const PlacedBox& box, const Vec3& travel) {
  Bounds b = boundsOf(box);
  float size = (b.high - b.low).length();
  Vec3 sweep = travel * (2 * size / std::max(std::fabs(travel.y), 0.25f));
  return {{std::min(b.low.x, b.low.x + sweep.x), std::min(b.low.y, b.low.y + sweep.y),
           std::min(b.low.z, b.low.z + sweep.z)},
          {std::max(b.high.x, b.high.x + sweep.x), std::max(b.high.y, b.high.y + sweep.y),
           std::max(b.high.z, b.high.z + sweep.z)}};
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
  GLuint colorTexture = 0;       // samples 0: the colour, for edge smoothing
  std::unique_ptr<Target> copy;  // samples 0: the colour copied round what is smoothed

  GLuint resolveFbo = 0, resolveColor = 0;  // samples > 0: the frame read back
  ~Target() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteTextures(1, &colorTexture);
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
  Seen seen() const { return {viewProjection, nearClip, width, height}; }
  int width = 1, height = 1, quality = 0;
  Vec3 eye;
  Axes axes;
  float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
  Vec3 background;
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
  std::vector<DrawKey> keys;        // each instance's object and mesh
  struct SeeThrough {
    const Mesh* mesh;
    Instance instance;
    float opacity;
    float whiten = 0;   // 0..1, how far its colours go toward white before the light
    float outline = 0;  // 0..1, the opacity of a dark edge drawn round it; 0 none
  };
  std::vector<SeeThrough> seeThrough;  // models below full opacity, drawn after the rest
  struct Glow {
    Vec3 centre, color;
    float radius, strength;
  };
  std::vector<Glow> glows;
  std::vector<const ParticleSystem*> bursts;
  float shadowReach = 0;            // units in front of the eye that get shadows
  std::optional<LightFrustum> sun;  // shadows this frame
};

/// The still world's kept image. It is drawn from the camera of the frame that drew it, with a
/// margin of `margin` pixels round the frame, so that while the camera shakes the image is
/// shown moved by whole pixels and what moves is drawn from the same camera moved alike.
struct Renderer::Still {
  /// What the image was drawn with, the eye apart.
  struct View {
    int width = 0, height = 0, samples = 0, quality = 0;
    Axes axes;
    float fieldOfView = 0, nearClip = 0, farClip = 0;
    Lighting lighting;
    Vec3 background;
    std::optional<Mat4> sun;
    bool operator==(const View& o) const {
      return width == o.width && height == o.height && samples == o.samples && quality == o.quality &&
             sameAxes(axes, o.axes) && fieldOfView == o.fieldOfView && nearClip == o.nearClip && farClip == o.farClip &&
             sameLight(lighting, o.lighting) && background == o.background && sun == o.sun;
    }
  };
  View view;
  Vec3 eye;
  float depth = 1;  // how far ahead of the eye the still world stands, on average
  int margin = 0;
  std::unique_ptr<Target> image;
  std::unique_ptr<Target> multisampled;  // where the frame has no samples: drawn here, resolved into image
  StillSet set;
  std::unordered_map<DrawKey, PlacedBox, DrawKeyHash> held;  // what the image shows, and where

  /// Whole pixels that the image moves by for a camera at `now` (the view alike), or none when
  /// the camera moved too far for that to pass for it.
  std::optional<std::array<int, 2>> shiftTo(const Vec3& now) const {
    if (now == eye) return std::array<int, 2>{0, 0};
    if ((now - eye).length() > 0.05f * depth) return std::nullopt;
    const Axes& a = view.axes;
    Vec3 point = eye + a.forward * depth;
    auto across = [&](const Vec3& from, const Vec3& axis) {
      Vec3 v = point - from;
      return dot(v, axis) / dot(v, a.forward);
    };
    float pixels = static_cast<float>(view.height) / (2 * std::tan(view.fieldOfView * std::numbers::pi_v<float> / 360));
    std::array<int, 2> shift{static_cast<int>(std::lround((across(now, a.right) - across(eye, a.right)) * pixels)),
                             static_cast<int>(std::lround((across(now, a.up) - across(eye, a.up)) * pixels))};
    if (std::abs(shift[0]) > margin || std::abs(shift[1]) > margin) return std::nullopt;
    return shift;
  }
};

Renderer::Renderer(std::filesystem::path assetsDir, std::ostream& log)
    : assets_(std::move(assetsDir)),
      log_(log),
      programs_(std::make_unique<Programs>()),
      shadowMap_(std::make_unique<ShadowMap>(log)),
      warmShadowMap_(std::make_unique<ShadowMap>(log, kWarmSize)),
      snow_(std::make_unique<Snow>()),
      still_(std::make_unique<Still>()) {
  // A renderer without a GPU draws every sample of a multisampled frame itself: there edges
  // are smoothed by one pass over the finished frame instead.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string renderer = name ? name : "";
  software_ = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
              renderer.find("SwiftShader") != std::string::npos || renderer.find("swrast") != std::string::npos;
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
  still_.reset();
  meshes_.clear();
  target_.reset();
  glDeleteBuffers(1, &billboardBuffer_);
  glDeleteVertexArrays(1, &billboardVao_);
}

void Renderer::setKeepStill(bool keep) {
  stillStale_ = stillStale_ || keep != keepStill_;
  keepStill_ = keep;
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
  glGenRenderbuffers(1, &t->depth);
  storage(t->depth, samples, GL_DEPTH_COMPONENT24);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  if (samples > 0) {
    glGenRenderbuffers(1, &t->color);
    storage(t->color, samples, GL_RGBA8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->color);
  } else {
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &t->colorTexture);
    glBindTexture(GL_TEXTURE_2D, t->colorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->colorTexture, 0);
  }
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
  shown_ = nullptr;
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

void Renderer::preload(const World& world) {
  for (const Model* m : world.components<Model>()) {
    if (!m->model.empty()) mesh(m->model);
  }
  loadTemplateModels(world);
}

void Renderer::warm(const World& world, int quality) {
  auto target = makeTarget(kWarmSize, kWarmSize, std::min(samplesAt(quality), maxSamples_));
  if (!target) return;
  drawScene(world, *target, quality, true);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

int Renderer::samplesAt(int quality) const { return software_ ? 0 : samplesFor(quality); }

// ---- One frame -----------------------------------------------------------------------------------

void Renderer::draw(const World& world, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  int quality = std::clamp(world.display().qualityLevel(), 0, 3);
  if (!toWarm_.empty() && ++framesSinceWarm_ > 2) {
    warm(world, toWarm_.back());
    toWarm_.pop_back();
    framesSinceWarm_ = 0;
  }
  prepareTarget(width, height, samplesAt(quality));
  drawScene(world, *target_, quality, false);
  shown_ = target_.get();

  // Onto the window (a multisampled frame is resolved on the way).
  glBindFramebuffer(GL_READ_FRAMEBUFFER, shown_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!warmedFirst_) warmAfterFirstFrame(world, quality);
}

void Renderer::warmAfterFirstFrame(const World& world, int quality) {
  // The first frame ran its quality's passes for what it showed; the rest of them (bursts,
  // halos, see-through models, a model picture) run now, with stand-ins, and the other qualities
  // one a frame from the third frame on. The quality is the first frame's, not the one before
  // it: the scene applies the saved graphics level as it starts.
  warmedFirst_ = true;
  warm(world, quality);
  for (int q : {kHighQuality, kShadowQuality, 0}) {
    if (q != quality && !(q == 0 && quality < kShadowQuality)) toWarm_.push_back(q);
  }
  if (!meshes_.empty()) {
    GLuint picture = paintPicture(*meshes_.begin()->second, kWarmSize);
    glDeleteTextures(1, &picture);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::smooth(Target& frame, const ScreenRect& rect) {
  // The pass reads a copy of the frame's colour round the stretch: its taps reach 5 pixels out.
  if (!frame.copy) {
    frame.copy = makeTarget(frame.width, frame.height, 0);
    if (!frame.copy) throw std::runtime_error("OpenGL cannot make a second frame to smooth edges from");
  }
  const int reach = 6;
  const int x0 = std::max(rect.x - reach, 0), y0 = std::max(rect.y - reach, 0),
            x1 = std::min(rect.x + rect.width + reach, frame.width),
            y1 = std::min(rect.y + rect.height + reach, frame.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.copy->fbo);
  glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, frame.fbo);
  glViewport(0, 0, frame.width, frame.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(programs_->smooth);
  glUniform2f(glGetUniformLocation(programs_->smooth, "uTexel"), 1.0f / static_cast<float>(frame.width),
              1.0f / static_cast<float>(frame.height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, frame.copy->colorTexture);
  glBindVertexArray(billboardVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void Renderer::gather(const World& world, const Camera* camera, Frame& f) {
  if (camera) {
    // The camera is drawn where it is, not blended: its shake is set every frame, so its
    // placement is already this frame's.
    Lens lens = lensOf(*camera, static_cast<float>(f.width) / static_cast<float>(f.height));
    f.eye = lens.eye;
    f.axes = lens.axes;
    f.nearClip = lens.nearClip;
    f.farClip = lens.farClip;
    f.fieldOfView = lens.fieldOfView;
    f.background = camera->background;
  } else {
    f.axes = {Vec3::right(), Vec3::up(), Vec3::forward()};
  }
  lookFrom(f, f.eye, {0, 0});

  // The scene's light and fog (the first shown of each), its models by model, its bursts; each
  // kind walked in the order its objects were made, so instances and bursts keep the scene's order.
  const Light* light = world.shown<Light>().front();
  f.fog = world.shown<Fog>().front();
  struct Drawn {
    std::vector<Instance> instances;
    std::vector<ObjectId> objects;
  };
  std::map<std::string, Drawn> byModel;
  auto add = [&](const std::string& model, const GameObject& o, const Vec3& tint, float glow) {
    World::DrawnPlacement at = world.drawnPlacement(o);
    Drawn& d = byModel[model];
    d.instances.push_back(instanceFor(at.position, at.rotation, o.transform().lossyScale(), tint, glow));
    d.objects.push_back(o.id());
  };
  for (const Model* m : world.shown<Model>()) {
    if (m->model.empty()) continue;
    if (m->opacity < 1) {
      // See-through ones come last, blended over the rest (drawSeeThrough).
      World::DrawnPlacement at = world.drawnPlacement(m->gameObject());
      f.seeThrough.push_back(
          {&mesh(m->model), instanceFor(at.position, at.rotation, m->transform().lossyScale(), m->color, m->glow),
           std::clamp(m->opacity, 0.0f, 1.0f), std::clamp(m->whiten, 0.0f, 1.0f), std::clamp(m->outline, 0.0f, 1.0f)});
    } else {
      add(m->model, m->gameObject(), m->color, m->glow);
    }
  }
  for (const Road* road : world.shown<Road>()) {
    if (!road->mesh().empty()) add(roadMesh(*road), road->gameObject(), {1, 1, 1}, 0);
  }
  for (const ParticleSystem* p : world.shown<ParticleSystem>()) f.bursts.push_back(p);
  // A road rebuilt, or gone with its scene, leaves its old triangles behind: let them go.
  std::erase_if(meshes_,
                [&](const auto& entry) { return entry.first.starts_with("#road") && !byModel.count(entry.first); });
  for (auto& [name, drawn] : byModel) {
    const Mesh& m = mesh(name);
    f.batches.push_back({&m, f.instances.size(), static_cast<GLsizei>(drawn.instances.size())});
    Vec3 centre = (m.low + m.high) * 0.5f, half = (m.high - m.low) * 0.5f;
    for (std::size_t k = 0; k < drawn.instances.size(); ++k) {
      const Instance& in = drawn.instances[k];
      f.instances.push_back(in);
      f.keys.push_back({drawn.objects[k], &m});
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

void Renderer::keepOneToWarmWith(Frame& f) {
  if (f.batches.empty()) return;
  auto least = std::min_element(f.batches.begin(), f.batches.end(), [](const Frame::Batch& a, const Frame::Batch& b) {
    return a.mesh->vertices < b.mesh->vertices;
  });
  const std::size_t i = least->first;
  f.batches = {{least->mesh, 0, 1}};
  f.instances = {f.instances[i]};
  f.boxes = {f.boxes[i]};
  f.keys = {f.keys[i]};
  if (f.glows.size() > 1) f.glows.erase(f.glows.begin() + 1, f.glows.end());
  if (f.seeThrough.size() > 1) f.seeThrough.erase(f.seeThrough.begin() + 1, f.seeThrough.end());
  if (f.seeThrough.empty()) f.seeThrough.push_back({f.batches[0].mesh, f.instances[0], 0.5f});
}

void Renderer::lookFrom(Frame& f, const Vec3& eye, std::array<int, 2> shift) {
  f.eye = eye;
  f.lighting.eye = eye;
  f.view = viewMatrix(eye, f.axes);
  f.projection =
      perspective(f.fieldOfView, static_cast<float>(f.width) / static_cast<float>(f.height), f.nearClip, f.farClip);
  // Moved on the screen by whole pixels, as the kept image is.
  Mat4 moved{1,
             0,
             0,
             0,
             0,
             1,
             0,
             0,
             0,
             0,
             1,
             0,
             2.0f * static_cast<float>(shift[0]) / static_cast<float>(f.width),
             2.0f * static_cast<float>(shift[1]) / static_cast<float>(f.height),
             0,
             1};
  f.projection = multiply(moved, f.projection);
  f.viewProjection = multiply(f.projection, f.view);
}

void Renderer::fitSun(Frame& f) {
  if (f.quality < kShadowQuality || f.boxes.empty() || !sun_->ready()) return;
  float tanY = std::tan(f.fieldOfView * std::numbers::pi_v<float> / 360);
  // Up to the farthest model in view, the fog's end or the far plane, within reason.
  float seen = 0;
  for (const PlacedBox& b : f.boxes)
    seen = std::max(seen, dot(f.axes.forward, b.centre - f.eye) + b.reach(f.axes.forward));
  f.shadowReach =
      std::max(std::min({kShadowDistance, f.farClip, f.fog ? f.fog->end : kShadowDistance, seen}), f.nearClip * 2);
  ViewSlice slice{f.eye, f.axes,     tanY * static_cast<float>(f.width) / static_cast<float>(f.height),
                  tanY,  f.nearClip, f.shadowReach};
  f.sun = fitLightFrustum(-f.lighting.toward, slice, f.boxes, sun_->size());
}

void Renderer::drawScene(const World& world, Target& target, int quality, bool warm) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  const Camera* camera = Camera::main(world);
  if (!camera && !warm) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    lastFrame_.clear();
    return;
  }

  Frame f;
  f.width = target.width;
  f.height = target.height;
  f.quality = quality;
  // A warm-up has maps of its own: the kept image's stay as they are.
  sun_ = warm ? warmShadowMap_.get() : shadowMap_.get();
  gather(world, camera, f);
  if (warm) keepOneToWarmWith(f);
  fitSun(f);

  // What stands still comes from the kept image, drawn again only when what it holds changed.
  // A warm-up draws everything both ways, with an image of its own.
  Still scratch;
  Still& still = warm ? scratch : *still_;
  Still::View view{f.width,
                   f.height,
                   target.samples,
                   quality,
                   f.axes,
                   f.fieldOfView,
                   f.nearClip,
                   f.farClip,
                   f.lighting,
                   f.background,
                   f.sun ? std::optional<Mat4>(f.sun->viewProjection) : std::nullopt};
  std::optional<std::array<int, 2>> shift;
  if (still.image && still.view == view) shift = still.shiftTo(f.eye);
  std::vector<bool> kept(f.instances.size(), true), moving(f.instances.size(), true);
  bool redraw = true;
  if (!warm && !keepStill_) {
    kept.assign(f.instances.size(), false);
  } else if (!warm) {
    const auto* rows = reinterpret_cast<const float*>(f.instances.data());
    const StillSet::Verdict& verdict =
        still.set.update(f.keys, {rows, f.instances.size() * kInstanceFloats}, kInstanceFloats, !shift || stillStale_);
    kept = verdict.kept;
    redraw = verdict.redraw;
    for (std::size_t i = 0; i < kept.size(); ++i) moving[i] = !kept[i];
  }
  // A frame that would show just what the last one did (a menu without snow): the target holds it.
  if (!warm) {
    bool changed = changedSinceLastFrame(f, world, shift.value_or(std::array<int, 2>{0, 0}), target.samples);
    if (!changed && !redraw && keepStill_) return;
  }
  if (redraw) {
    // A shift to the present eye says the image still shows the world as it is seen: only what
    // it holds changed.
    bool whole = !shift || !keepStill_ || stillStale_;
    if (!warm) stillStale_ = false;
    if (!whole) lookFrom(f, still.eye, {0, 0});
    still.view = view;
    drawStill(f, still, kept, whole);
    if (whole) shift = std::array<int, 2>{0, 0};
  }
  lookFrom(f, still.eye, *shift);

  glBindFramebuffer(GL_READ_FRAMEBUFFER, still.image->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
  int x = still.margin - (*shift)[0], y = still.margin - (*shift)[1];
  glBlitFramebuffer(x, y, x + f.width, y + f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);

  GLuint sunMap = f.sun ? drawMovingShadows(f, moving, redraw) : 0;
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  useModelProgram(f, f.viewProjection, sunMap);
  if (sunMap == sun_->texture()) drawShadowReceivers(f, kept, moving);
  drawModels(f, moving);
  drawSeeThrough(f);

  // Where the frame has no multisamples, the kept image was drawn with them and the moving
  // models' edges are smoothed where they stand; what is drawn after (soft spots, flakes) needs
  // none.
  if (software_ && quality >= kShadowQuality) {
    std::vector<Bounds> movers;
    for (std::size_t i = 0; i < moving.size(); ++i) {
      if (moving[i]) movers.push_back(boundsOf(f.boxes[i]));
    }
    if (auto rect = screenRect(movers, f.seen())) smooth(target, *rect);
  }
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

bool Renderer::changedSinceLastFrame(const Frame& f, const World& world, std::array<int, 2> shift, int samples) {
  std::vector<float> now{static_cast<float>(f.width),
                         static_cast<float>(f.height),
                         static_cast<float>(samples),
                         static_cast<float>(f.quality),
                         static_cast<float>(shift[0]),
                         static_cast<float>(shift[1]),
                         f.fieldOfView,
                         f.nearClip,
                         f.farClip};
  for (const Vec3& v : {f.eye, f.axes.right, f.axes.up, f.axes.forward, f.background, f.lighting.toward,
                        f.lighting.color, f.lighting.ambient, f.lighting.fogColor}) {
    now.insert(now.end(), {v.x, v.y, v.z});
  }
  now.insert(now.end(), {f.lighting.fogStart, f.lighting.fogEnd});
  const auto* rows = reinterpret_cast<const float*>(f.instances.data());
  now.insert(now.end(), rows, rows + f.instances.size() * kInstanceFloats);
  for (const Frame::SeeThrough& t : f.seeThrough) {
    const auto* row = reinterpret_cast<const float*>(&t.instance);
    now.insert(now.end(), row, row + kInstanceFloats);
    now.push_back(t.opacity);
    now.push_back(t.whiten);
    now.push_back(t.outline);
  }
  // Falling snow and live bursts change every frame.
  bool alive = f.quality >= kHighQuality && f.fog && f.fog->snow;
  double time = world.time().now;
  for (const ParticleSystem* p : f.bursts) {
    double age = time - p->lastPlayed();
    alive = alive || (p->lastPlayed() >= 0 && age >= 0 && age < p->lifetime);
  }
  std::vector<const void*> meshes;
  for (const DrawKey& k : f.keys) meshes.push_back(k.mesh);
  for (const Frame::SeeThrough& t : f.seeThrough) meshes.push_back(t.mesh);
  bool changed = alive || now != lastFrame_ || meshes != lastMeshes_;
  lastFrame_ = std::move(now);
  lastMeshes_ = std::move(meshes);
  return changed;
}

void Renderer::useModelProgram(const Frame& f, const Mat4& viewProjection, GLuint sunMap) {
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  GLuint program = sunMap ? programs_->shadowed : programs_->model;
  glUseProgram(program);
  setMat4(program, "uViewProjection", viewProjection);
  setLighting(program, f.lighting);
  if (sunMap) {
    setMat4(program, "uShadowMatrix", f.sun->toMap);
    setVec3(program, "uShadow", {f.sun->texelWorld, 0.8f * f.shadowReach, f.shadowReach});
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, sunMap);
    glActiveTexture(GL_TEXTURE0);
  }
}

void Renderer::drawStill(const Frame& f, Still& still, const std::vector<bool>& kept, bool whole) {
  const Still::View& view = still.view;
  std::unordered_map<DrawKey, PlacedBox, DrawKeyHash> held;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]) held.emplace(f.keys[i], f.boxes[i]);
  }
  if (whole) {
    still.eye = f.eye;
    still.margin = std::max(8, f.height / 24);
    float depth = 0;
    for (const auto& [key, box] : held) depth += dot(box.centre - f.eye, f.axes.forward);
    still.depth = std::max(held.empty() ? f.farClip / 4 : depth / static_cast<float>(held.size()), f.nearClip * 4);
  }
  const int width = f.width + 2 * still.margin, height = f.height + 2 * still.margin;
  // The frame's own view from the image's eye with the margin round it: the same pixels, more of
  // them.
  float tanY = std::tan(f.fieldOfView * std::numbers::pi_v<float> / 360) * static_cast<float>(height) /
               static_cast<float>(f.height);
  float fov = 360 * std::atan(tanY) / std::numbers::pi_v<float>;
  Seen seen{multiply(perspective(fov, static_cast<float>(width) / static_cast<float>(height), f.nearClip, f.farClip),
                     viewMatrix(still.eye, f.axes)),
            f.nearClip, width, height};
  const Seen sunSeen{f.sun ? f.sun->viewProjection : Mat4{}, 0, sun_->size(), sun_->size()};

  // Only the stretch of the image where what it holds changed is drawn again (the models that
  // left and joined, and where their shadows fall), from the models standing in it; a change
  // over much of the image draws it all.
  std::optional<ScreenRect> part, sunPart;
  if (!whole) {
    std::vector<Bounds> changed, falls;
    auto note = [&](const PlacedBox& box) {
      changed.push_back(boundsOf(box));
      falls.push_back(f.sun ? shadowFall(box, -f.lighting.toward) : boundsOf(box));
    };
    for (const auto& [key, box] : still.held) {
      auto now = held.find(key);
      if (now == held.end() || now->second != box) note(box);
    }
    for (const auto& [key, box] : held) {
      auto before = still.held.find(key);
      if (before == still.held.end() || before->second != box) note(box);
    }
    part = screenRect(falls, seen);
    if (f.sun) sunPart = screenRect(changed, sunSeen);
    whole = part && 2 * part->width * part->height > width * height;
    if (!part && !sunPart) {
      still.held = std::move(held);
      return;
    }
  }
  still.held = std::move(held);
  if (!still.image || still.image->width != width || still.image->height != height ||
      still.image->samples != view.samples) {
    whole = true;
    still.image.reset();
    still.image = makeTarget(width, height, view.samples);
    if (!still.image)
      throw std::runtime_error("OpenGL cannot keep a frame of " + std::to_string(width) + "x" + std::to_string(height));
  }
  auto clearPart = [&](const std::optional<ScreenRect>& r, GLbitfield what) {
    if (whole) {
      glClear(what);
    } else if (r) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(r->x, r->y, r->width, r->height);
      glClear(what);
    }
  };
  if (f.sun && (whole || sunPart)) {
    beginShadowPass(f);
    glBindFramebuffer(GL_FRAMEBUFFER, sun_->stillFramebuffer());
    clearPart(sunPart, GL_DEPTH_BUFFER_BIT);
    drawModels(f, whole ? kept : standingIn(f, kept, *sunPart, sunSeen));
    glDisable(GL_SCISSOR_TEST);
    endShadowPass();
  }
  // Without multisamples in the frame (a software renderer) the image still has them: it is drawn
  // once, so they cost once.
  int samples = std::min(samplesFor(view.quality), maxSamples_);
  Target* drawn = still.image.get();
  if (view.samples == 0 && samples > 0) {
    if (!still.multisampled || still.multisampled->width != width || still.multisampled->height != height ||
        still.multisampled->samples != samples) {
      whole = true;
      still.multisampled = makeTarget(width, height, samples);
    }
    if (still.multisampled) drawn = still.multisampled.get();
  }
  if (!whole && !part) return;
  ScreenRect r = whole ? ScreenRect{0, 0, width, height} : *part;
  glBindFramebuffer(GL_FRAMEBUFFER, drawn->fbo);
  glViewport(0, 0, width, height);
  glClearColor(view.background.x, view.background.y, view.background.z, 1);
  clearPart(part, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  useModelProgram(f, seen.viewProjection, f.sun ? sun_->stillTexture() : 0);
  drawModels(f, whole ? kept : standingIn(f, kept, r, seen));
  glDisable(GL_SCISSOR_TEST);
  if (drawn != still.image.get()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, still.image->fbo);
    glBlitFramebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, r.y, r.x + r.width, r.y + r.height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
}

void Renderer::drawModels(const Frame& frame, const std::vector<bool>& pick) const {
  std::vector<Instance> chosen;
  for (const Frame::Batch& b : frame.batches) {
    chosen.clear();
    for (std::size_t i = b.first; i < b.first + static_cast<std::size_t>(b.count); ++i) {
      if (pick[i]) chosen.push_back(frame.instances[i]);
    }
    if (chosen.empty()) continue;
    b.mesh->upload(chosen.data(), chosen.size());
    glBindVertexArray(b.mesh->vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, b.mesh->vertices, static_cast<GLsizei>(chosen.size()));
  }
  glBindVertexArray(0);
}

// A dark edge round a see-through model: its far sides, drawn black a little larger than the
// model (from its own origin), show only as a rim round it, whatever lies behind.
template <class SeeThrough>
void Renderer::drawOutline(const SeeThrough& t) const {
  constexpr float kGrowth = 1.07f;
  Instance hull = t.instance;
  for (int i = 0; i < 12; ++i) hull.model[i] *= kGrowth;  // the three axes; the place stays
  for (float& c : hull.tint) c = 0;
  hull.glow = 1;  // flat black: no light nor fog brightens it
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  t.mesh->upload(&hull, 1);
  glBlendColor(0, 0, 0, t.outline);
  glBindVertexArray(t.mesh->vao);
  glDrawArraysInstanced(GL_TRIANGLES, 0, t.mesh->vertices, 1);
  glDisable(GL_CULL_FACE);
}

// See-through models (a ghost car), after every solid one, in the model program still bound:
// blended by their opacity, whitened as they ask, hidden by what stands in front of them, and
// hiding nothing behind. Pushed a little back, so a solid model in the same place (the car on the
// ghost at the start) keeps its own colours.
void Renderer::drawSeeThrough(const Frame& f) {
  if (f.seeThrough.empty()) return;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  const GLint whiten = glGetUniformLocation(static_cast<GLuint>(program), "uWhiten");
  glEnable(GL_BLEND);
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 8.0f);
  for (const Frame::SeeThrough& t : f.seeThrough) {
    if (t.outline > 0) drawOutline(t);
    t.mesh->upload(&t.instance, 1);
    glUniform1f(whiten, t.whiten);
    glBlendColor(0, 0, 0, t.opacity);
    glBindVertexArray(t.mesh->vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, t.mesh->vertices, 1);
  }
  glUniform1f(whiten, 0);  // the solid models drawn next in this program keep their colours
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Renderer::beginShadowPass(const Frame& f) {
  const int size = sun_->size();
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
}

void Renderer::endShadowPass() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CULL_FACE);
}

GLuint Renderer::drawMovingShadows(const Frame& f, const std::vector<bool>& moving, bool stillRedrawn) {
  std::vector<float> rows;
  std::vector<Bounds> movers;
  for (std::size_t i = 0; i < moving.size(); ++i) {
    if (!moving[i]) continue;
    const auto* row = reinterpret_cast<const float*>(&f.instances[i]);
    rows.insert(rows.end(), row, row + kInstanceFloats);
    movers.push_back(boundsOf(f.boxes[i]));
  }
  if (rows.empty()) return sun_->stillTexture();
  const int size = sun_->size();
  // The map with every shadow is the still one where the moving models were drawn last and are
  // now, and those drawn over it. A moving world standing still for a frame (a pause, a car
  // waiting) keeps the map it has.
  std::optional<ScreenRect> now = screenRect(movers, {f.sun->viewProjection, 0, size, size});
  ScreenRect restore{0, 0, size, size};
  if (sun_ == shadowMap_.get()) {
    if (!stillRedrawn && movingShadows_ == rows) return sun_->texture();
    movingShadows_ = std::move(rows);
    if (!stillRedrawn && movingShadowsAt_) {
      ScreenRect was = *movingShadowsAt_;
      ScreenRect is = now.value_or(was);
      int x0 = std::min(was.x, is.x), y0 = std::min(was.y, is.y);
      restore = {x0, y0, std::max(was.x + was.width, is.x + is.width) - x0,
                 std::max(was.y + was.height, is.y + is.height) - y0};
    }
    movingShadowsAt_ = now.value_or(ScreenRect{});
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sun_->stillFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sun_->framebuffer());
  glBlitFramebuffer(restore.x, restore.y, restore.x + restore.width, restore.y + restore.height, restore.x, restore.y,
                    restore.x + restore.width, restore.y + restore.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, sun_->framebuffer());
  beginShadowPass(f);
  drawModels(f, moving);
  endShadowPass();
  return sun_->texture();
}

void Renderer::drawShadowReceivers(const Frame& f, const std::vector<bool>& kept, const std::vector<bool>& moving) {
  // The still world in the kept image has only the still world's shadows. Where a moving model's
  // shadow may fall, that stretch of the screen is drawn again from the still models standing in
  // it, with every shadow: exactly as a frame drawn whole would show it.
  std::vector<Bounds> falls;
  for (std::size_t i = 0; i < moving.size(); ++i) {
    if (moving[i]) falls.push_back(shadowFall(f.boxes[i], -f.lighting.toward));
  }
  std::optional<ScreenRect> rect = screenRect(falls, f.seen());
  if (!rect) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect->x, rect->y, rect->width, rect->height);
  glClearColor(f.background.x, f.background.y, f.background.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawModels(f, standingIn(f, kept, *rect, f.seen()));
  glDisable(GL_SCISSOR_TEST);
}

std::vector<bool> Renderer::standingIn(const Frame& f, const std::vector<bool>& pick, const ScreenRect& rect,
                                       const Seen& seen) {
  std::vector<bool> standing(pick.size(), false);
  for (std::size_t i = 0; i < pick.size(); ++i) {
    if (!pick[i]) continue;
    std::optional<ScreenRect> at = screenRect({boundsOf(f.boxes[i])}, seen);
    standing[i] = at && overlap(*at, rect);
  }
  return standing;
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
  if (!shown_) return img;
  const Target& t = *shown_;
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
