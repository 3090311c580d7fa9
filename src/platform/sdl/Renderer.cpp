#include "platform/sdl/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <stdexcept>

#include "platform/math/Quat.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Model.h"
#include "platform/render/ModelFile.h"
#include "platform/scene/Camera.h"
#include "platform/scene/World.h"

namespace lumora {

namespace {

// ---- Small matrix arithmetic (column-major, as OpenGL reads it) -------------------------------

using Mat4 = std::array<float, 16>;

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  }
  return r;
}

/// World (left-handed: x right, y up, z forward) to OpenGL eye space (right-handed, looking
/// down -z): the camera's own axes, with forward turned into -z. The one place the frames meet.
Mat4 viewMatrix(const Vec3& eye, const Quat& rotation) {
  Vec3 r = rotation * Vec3::right(), u = rotation * Vec3::up(), f = rotation * Vec3::forward();
  return {r.x, u.x, -f.x, 0,
          r.y, u.y, -f.y, 0,
          r.z, u.z, -f.z, 0,
          -dot(r, eye), -dot(u, eye), dot(f, eye), 1};
}

Mat4 perspective(float fovDegrees, float aspect, float nearClip, float farClip) {
  float f = 1 / std::tan(fovDegrees * std::numbers::pi_v<float> / 360);
  Mat4 m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (farClip + nearClip) / (nearClip - farClip);
  m[11] = -1;
  m[14] = 2 * farClip * nearClip / (nearClip - farClip);
  return m;
}

// ---- Shaders ---------------------------------------------------------------------------------

const char* kModelVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec3 iTint;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
void main() {
  vec4 world = iModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = iNormal * aNormal;
  vColor = aColor * iTint;
  gl_Position = uViewProjection * world;
}
)";

const char* kModelFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
uniform vec3 uTowardLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 lit = vColor * (uAmbient + uLightColor * max(dot(n, uTowardLight), 0.0));
  float distance = length(vWorld - uEye);
  float fog = clamp((distance - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog), 1.0);
}
)";

const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kParticleFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("OpenGL refused a shader: ") + log);
  }
  return s;
}

GLuint program(const char* vertex, const char* fragment) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("OpenGL refused to link shaders: ") + log);
  }
  return p;
}

void setVec3(GLuint p, const char* name, const Vec3& v) { glUniform3f(glGetUniformLocation(p, name), v.x, v.y, v.z); }

/// Per-instance data: the model matrix, the normal matrix and the tint.
struct Instance {
  float model[16];
  float normal[9];
  float tint[3];
};
constexpr int kInstanceFloats = 28;
static_assert(sizeof(Instance) == kInstanceFloats * sizeof(float));

Instance instanceFor(const GameObject& o, const Vec3& tint) {
  const Transform& t = o.transform();
  Quat q = t.rotation();
  Vec3 s = t.lossyScale(), p = t.position();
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
  return in;
}

/// A repeatable number in 0..1 for particle i of a burst: no draw on the game's generator.
float hash01(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

}  // namespace

// ---- Meshes and targets ------------------------------------------------------------------------

struct Renderer::Mesh {
  GLuint vao = 0, vbo = 0;
  GLsizei vertices = 0;
  ~Mesh() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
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
};

Renderer::Renderer(std::filesystem::path assetsDir, std::ostream& log) : assets_(std::move(assetsDir)), log_(log) {
  modelProgram_ = program(kModelVertex, kModelFragment);
  particleProgram_ = program(kParticleVertex, kParticleFragment);
  glGenBuffers(1, &instanceBuffer_);
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleBuffer_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
}

Renderer::~Renderer() {
  meshes_.clear();
  target_.reset();
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteBuffers(1, &particleBuffer_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteProgram(modelProgram_);
  glDeleteProgram(particleProgram_);
}

int Renderer::samplesFor(int qualityLevel) {
  static constexpr int kSamples[] = {0, 0, 2, 4};
  return kSamples[std::clamp(qualityLevel, 0, 3)];
}

const Renderer::Mesh& Renderer::mesh(const std::string& name) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return *it->second;
  std::vector<MeshVertex> vertices = buildMesh(loadModelFile(assets_, name));
  auto m = std::make_unique<Mesh>();
  m->vertices = static_cast<GLsizei>(vertices.size());
  glGenVertexArrays(1, &m->vao);
  glGenBuffers(1, &m->vbo);
  glBindVertexArray(m->vao);
  glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(), GL_STATIC_DRAW);
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(a * sizeof(Vec3)));
  }
  // Per-instance attributes: model matrix (3..6), normal matrix (7..9), tint (10).
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const GLsizei stride = sizeof(Instance);
  auto attr = [&](GLuint loc, GLint size, std::size_t offsetFloats) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetFloats * sizeof(float)));
    glVertexAttribDivisor(loc, 1);
  };
  for (GLuint c = 0; c < 4; ++c) attr(3 + c, 4, c * 4);
  for (GLuint c = 0; c < 3; ++c) attr(7 + c, 3, 16 + c * 3);
  attr(10, 3, 25);
  glBindVertexArray(0);
  return *meshes_.emplace(name, std::move(m)).first->second;
}

void Renderer::prepareTarget(int width, int height, int samples) {
  samples = std::min(samples, maxSamples_);
  if (target_ && target_->width == width && target_->height == height && target_->samples == samples) return;
  target_ = std::make_unique<Target>();
  Target& t = *target_;
  t.width = width;
  t.height = height;
  t.samples = samples;
  auto storage = [&](GLuint rb, int s, GLenum format) {
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (s > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, width, height);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
  };
  glGenFramebuffers(1, &t.fbo);
  glGenRenderbuffers(1, &t.color);
  glGenRenderbuffers(1, &t.depth);
  storage(t.color, samples, GL_RGBA8);
  storage(t.depth, samples, GL_DEPTH_COMPONENT24);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!complete && samples > 0) {
    log_ << "lumora: multisampling is not available here; drawing without it\n";
    maxSamples_ = 0;
    target_.reset();
    return prepareTarget(width, height, 0);
  }
  if (!complete) throw std::runtime_error("OpenGL cannot make a frame of " + std::to_string(width) + "x" + std::to_string(height));
  if (samples > 0) {
    glGenFramebuffers(1, &t.resolveFbo);
    glGenRenderbuffers(1, &t.resolveColor);
    storage(t.resolveColor, 0, GL_RGBA8);
    glBindFramebuffer(GL_FRAMEBUFFER, t.resolveFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.resolveColor);
  }
}

void Renderer::preload(const World& world, int width, int height) {
  for (GameObject* o : world.objects()) {
    for (auto& c : o->components()) {
      if (auto* m = dynamic_cast<const Model*>(c.get())) mesh(m->model);
    }
  }
  draw(world, width, height);
  glFinish();
}

// ---- One frame -----------------------------------------------------------------------------------

void Renderer::draw(const World& world, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  prepareTarget(width, height, samplesFor(world.display().qualityLevel()));
  glBindFramebuffer(GL_FRAMEBUFFER, target_->fbo);
  glViewport(0, 0, width, height);

  const Camera* camera = Camera::main(world);
  Vec3 bg = camera ? camera->background : Vec3{0, 0, 0};
  glClearColor(bg.x, bg.y, bg.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (camera) {
    const Transform& ct = camera->transform();
    Vec3 eye = ct.position();
    Quat look = ct.rotation();
    float nearClip = std::max(camera->nearClip, 1e-3f);
    float farClip = std::max(camera->farClip, nearClip * 1.001f);
    float fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
    Mat4 viewProjection = multiply(perspective(fov, static_cast<float>(width) / static_cast<float>(height), nearClip, farClip),
                                   viewMatrix(eye, look));

    // The scene's light and fog: the first shown of each.
    const Light* light = nullptr;
    const Fog* fog = nullptr;
    std::map<std::string, std::vector<Instance>> batches;
    std::vector<const ParticleSystem*> bursts;
    for (GameObject* o : world.objects()) {
      if (!o->shown()) continue;
      for (auto& c : o->components()) {
        const Component* comp = c.get();
        if (auto* m = dynamic_cast<const Model*>(comp)) {
          if (!m->model.empty()) batches[m->model].push_back(instanceFor(*o, m->color));
        } else if (auto* l = dynamic_cast<const Light*>(comp)) {
          if (!light) light = l;
        } else if (auto* f = dynamic_cast<const Fog*>(comp)) {
          if (!fog) fog = f;
        } else if (auto* p = dynamic_cast<const ParticleSystem*>(comp)) {
          bursts.push_back(p);
        }
      }
    }

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(modelProgram_);
    glUniformMatrix4fv(glGetUniformLocation(modelProgram_, "uViewProjection"), 1, GL_FALSE, viewProjection.data());
    Vec3 toward = light ? -(light->transform().forward()) : Vec3{0.35f, 0.8f, -0.45f}.normalized();
    setVec3(modelProgram_, "uTowardLight", toward);
    setVec3(modelProgram_, "uLightColor", light ? light->color * light->intensity : Vec3{0.75f, 0.73f, 0.7f});
    setVec3(modelProgram_, "uAmbient", light ? light->ambient : Vec3{0.4f, 0.42f, 0.48f});
    setVec3(modelProgram_, "uEye", eye);
    setVec3(modelProgram_, "uFogColor", fog ? fog->color : bg);
    glUniform2f(glGetUniformLocation(modelProgram_, "uFog"), fog ? fog->start : 1e9f, fog ? fog->end : 2e9f);
    for (auto& [name, instances] : batches) {
      const Mesh& m = mesh(name);
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
      glBindVertexArray(m.vao);
      glDrawArraysInstanced(GL_TRIANGLES, 0, m.vertices, static_cast<GLsizei>(instances.size()));
    }

    // Particle bursts: billboards facing the camera, fading over their lifetime.
    std::vector<float> quads;
    Vec3 right = look * Vec3::right(), up = look * Vec3::up();
    double now = world.time().now;
    for (const ParticleSystem* p : bursts) {
      double age = now - p->lastPlayed();
      if (p->lastPlayed() < 0 || age < 0 || age >= p->lifetime || p->lifetime <= 0) continue;
      float t = static_cast<float>(age), life = t / p->lifetime;
      Vec3 origin = p->transform().position();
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
        Vec3 corners[4] = {c - right * half - up * half, c + right * half - up * half,
                           c + right * half + up * half, c - right * half + up * half};
        for (int k : {0, 1, 2, 0, 2, 3}) {
          quads.insert(quads.end(), {corners[k].x, corners[k].y, corners[k].z, p->color.x, p->color.y, p->color.z, 1 - life});
        }
      }
    }
    if (!quads.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glUseProgram(particleProgram_);
      glUniformMatrix4fv(glGetUniformLocation(particleProgram_, "uViewProjection"), 1, GL_FALSE, viewProjection.data());
      glBindVertexArray(particleVao_);
      glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size() / 7));
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
  }

  // Onto the window (a multisampled frame is resolved on the way).
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image Renderer::capture() {
  Image img;
  if (!target_) return img;
  Target& t = *target_;
  GLuint source = t.fbo;
  if (t.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolveFbo);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = t.resolveFbo;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(t.width) * t.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  img.width = t.width;
  img.height = t.height;
  img.rgb.resize(static_cast<std::size_t>(t.width) * t.height * 3);
  for (int y = 0; y < t.height; ++y) {
    const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(t.height - 1 - y) * t.width * 4;  // OpenGL: bottom row first
    std::uint8_t* dst = img.rgb.data() + static_cast<std::size_t>(y) * t.width * 3;
    for (int x = 0; x < t.width; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return img;
}

}  // namespace lumora
