#pragma once
// What the renderer's passes share: the rows each drawn instance gives the model programs, the
// meshes and frames drawn into, one frame's contents gathered from the world (Frame), and the
// stretches of the screen or of the shadow map that a pass draws again. Only the renderer's own
// files include this.

#include <epoxy/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "backend/RenderMath.h"
#include "backend/ShadowMap.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/render/StillSet.h"

namespace lumora {

class Fog;
class ParticleSystem;

namespace rendering {

struct Programs;

// The light of a scene without a Light, and of model pictures.
inline const Vec3 kDefaultToward = Vec3{0.35f, 0.8f, -0.45f}.normalized();
constexpr Vec3 kDefaultLight{0.75f, 0.73f, 0.7f};
constexpr Vec3 kDefaultAmbient{0.4f, 0.42f, 0.48f};

constexpr int kShadowQuality = 2;  // shadows from this quality level up
constexpr int kHighQuality = 3;    // snow and halos
constexpr int kWarmSize = 16;      // pixels across the frame and the shadow map passes are warmed on

/// Pixels of a frame: left, bottom, width and height.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

/// How a frame or image sees the world: its view and projection, near clip and size in pixels.
struct Seen {
  Mat4 viewProjection;
  float nearClip;
  int width, height;
};

/// Per-instance data: the model matrix, the normal matrix, the tint and the glow.
struct Instance {
  float model[16];
  float normal[9];
  float tint[3];
  float glow;
};
constexpr int kInstanceFloats = 29;
static_assert(sizeof(Instance) == kInstanceFloats * sizeof(float));

Instance instanceFor(const Vec3& p, const Quat& q, const Vec3& s, const Vec3& tint, float glow);
/// A vector of the model's frame turned and scaled as the instance is, and a point placed.
Vec3 turned(const Instance& in, const Vec3& v);
Vec3 placed(const Instance& in, const Vec3& p);

/// The light and fog the model programs shade with.
struct Lighting {
  Vec3 toward = kDefaultToward, color = kDefaultLight, ambient = kDefaultAmbient;
  Vec3 eye, fogColor;
  float fogStart = 1e9f, fogEnd = 2e9f;  // no fog
};

bool sameLight(const Lighting& a, const Lighting& b);
bool sameAxes(const Axes& a, const Axes& b);
void setLighting(GLuint p, const Lighting& l);

/// A box along the world's axes.
struct Bounds {
  Vec3 low, high;
  bool meets(const Bounds& o) const {
    return low.x <= o.high.x && o.low.x <= high.x && low.y <= o.high.y && o.low.y <= high.y && low.z <= o.high.z &&
           o.low.z <= high.z;
  }
  Vec3 corner(int k) const { return {k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z}; }
};

Bounds boundsOf(const PlacedBox& b);
/// The pixels of the frame or image `seen` that the boxes may cover, a pixel more all round;
/// all of them where one reaches behind the eye. Nothing when none is in it. A light's
/// frustum (orthographic) is seen with a near clip of 0.
std::optional<ScreenRect> screenRect(const std::vector<Bounds>& boxes, const Seen& seen);
bool overlap(const ScreenRect& a, const ScreenRect& b);
/// Where a box's shadow may fall along `travel` (the light's way): the box swept toward the
/// ground below it, or a little beyond.
Bounds shadowFall(const PlacedBox& box, const Vec3& travel);

/// One model's triangles on the GPU, with a buffer of its own for its instances.
struct Mesh {
  GLuint vao = 0, vbo = 0, instances = 0;
  GLsizei vertices = 0;
  Vec3 low, high;  // bounds in the model's frame
  struct Part {
    Vec3 centre, half[3], color;  // a part's bounds (centre, half axes) in the model's frame
  };
  std::vector<Part> parts;  // where a glowing model's halos go, one a part
  /// A large mesh in stretches of consecutive triangles, each with its bounds in the model's
  /// frame, so that a pass over a small part of the screen draws only the stretches there
  /// (MeshCache); empty: the mesh is always drawn whole.
  struct Run {
    GLint first;
    GLsizei vertices;
    Vec3 low, high;
  };
  std::vector<Run> runs;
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

/// A frame to draw into: colour and depth, multisampled or not.
struct Target {
  int width = 0, height = 0, samples = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint colorTexture = 0;       // samples 0: the colour, for edge smoothing
  std::unique_ptr<Target> copy;  // the frame as shown (its edges smoothed), to read back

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

/// A frame of `width` × `height` with `samples` multisamples (0: none), or none when OpenGL
/// cannot make it.
std::unique_ptr<Target> makeTarget(int width, int height, int samples);

/// Everything one frame draws, gathered from the world first.
struct Frame {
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

/// The frame seen from `eye` with its own axes and lens, moved on the screen by `shift` pixels.
void lookFrom(Frame& frame, const Vec3& eye, std::array<int, 2> shift);
/// Those of the instances `pick` whose bounds may cover pixels of `rect`, as `seen` sees them.
std::vector<bool> standingIn(const Frame& frame, const std::vector<bool>& pick, const ScreenRect& rect,
                             const Seen& seen);
/// The models' program, set up for `viewProjection`, with shadows from `sunMap` (0: none).
void useModelProgram(const Programs& programs, const Frame& frame, const Mat4& viewProjection, GLuint sunMap);
/// The instances `pick` says, batch by batch.
void drawModels(const Frame& frame, const std::vector<bool>& pick);
/// Clears `what` of the bound frame: all of it, or only `within` (leaving the scissor test on).
void clearWithin(GLbitfield what, const std::optional<ScreenRect>& within);

}  // namespace rendering
}  // namespace lumora
