#pragma once
// Draws a world through its shown main camera: every shown Model as coloured primitives (one
// vertex buffer per model, built once, drawn instanced in one call per model), one directional
// light with ambient light, per-fragment distance fog, glowing models in their own colours, and
// particle bursts as camera-facing billboards for their lifetime. The camera's background colour
// clears the screen. The world's frame (left-handed, y up) is turned into OpenGL's at the
// camera, in the view matrix only (RenderMath.h). Models, roads and bursts are drawn at the
// world's drawnPlacement (blended across the last fixed step, so what a 50 Hz step moves moves
// on every frame); the camera is drawn where it is.
//
// The camera is fixed and nearly everything it sees stands still. What stands still (StillSet:
// unchanged for a few frames) is drawn once into a kept image, colour and depth, with a margin
// round the frame and shadows from a map of the still models only; each frame copies the image
// and draws over it, depth-tested, only what moves, then the bursts, halos and snow. The image
// is drawn again where what it holds changes (a kept model moved, hidden, destroyed, a newcomer
// settled: only the stretch those cover and shade, from the models standing in it, with the
// still shadow map likewise), and whole when what it was drawn with does (size, quality, the
// camera's turn or lens, the light, the fog, the sun's frustum). A camera that shakes by a
// little shows the image moved by whole pixels (within the margin), and what moves is drawn from
// the image's camera moved alike, so the two always meet. setKeepStill(false) draws everything
// every frame, for comparison.
//
// By the display's quality level:
//   3  4× multisampling, sun shadows (ShadowMap.h), falling snow where the scene's Fog allows
//      it (Snow.h), a soft halo round every part of a glowing model
//   2  2× multisampling and sun shadows
//   1, 0  none of these: no shadow pass at all
// On a software renderer (llvmpipe and its kind) only the kept image is multisampled, since it
// is drawn once; the moving models' edges are smoothed by one pass over their stretch of the
// screen instead, as the frame is copied onto the window. Shadows come from the first shown Light (along its object's
// forward axis, or the default light's direction) and fall on every model from every model, up to the farthest model in
// view (150 units at most), one filtered look a fragment: moving models are shaded with a map of everything (the still
// models' depth with the moving ones drawn over it, again only when they moved), and where their shadows may fall the
// still models are drawn again over themselves with it. Models are expected to be closed solids without mirroring
// scales.
//
// It also paints pictures of single models for the UI (modelPicture).
// Needs a current OpenGL 3.3 core context (Window) for its whole life.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

class Camera;
class World;
namespace rendering {
struct Programs;
struct Target;
struct Frame;
class MeshCache;
class ShadowPasses;
class Effects;
class KeptImage;
class WarmUp;
}  // namespace rendering

/// An RGB image, rows from the top, 3 bytes a pixel.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

class Renderer {
 public:
  /// Compiles every shader. Throws std::runtime_error when OpenGL refuses them.
  Renderer(std::filesystem::path assetsDir, std::ostream& log);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  /// Loads every model the world's objects name and every model named in the templates they
  /// refer to (throws LoadError for a bad model file), so that no frame loads one. The frames
  /// after the first drawn at a quality run every other pass of it once, and a model picture,
  /// one a frame, so that no later frame compiles a shader (WarmUp).
  void preload(const World& world);
  /// Draws the world into a `width` × `height` pixel frame and onto the window's back buffer.
  void draw(const World& world, int width, int height);
  /// draw in two halves, for a loop that shows only frames that differ: `render` draws the
  /// world into the renderer's own frame and says whether it shows anything other than the last
  /// frame rendered did; `show` copies that frame onto the window's back buffer.
  bool render(const World& world, int width, int height);
  void show(int width, int height);
  /// The last drawn frame, as `show` puts it on the window.
  Image capture();

  /// The OpenGL texture name of a `pixels` × `pixels` RGBA8 picture of a model (clamped to
  /// 1..1024): lit as a scene without a Light is, seen from its front left and a little above,
  /// fitted to its bounds with a small margin, on a transparent background, straight (not
  /// premultiplied) alpha. Rows are OpenGL's: the bottom row first. Made once per model and
  /// size and kept (the renderer deletes them). Needs nothing of a scene and may be called
  /// while the UI builds its frame: it leaves GL_FRAMEBUFFER bound to 0 and the viewport, the
  /// program, the bound vertex array and texture as they were. Throws LoadError for a bad or
  /// missing model file.
  unsigned modelPicture(const std::string& model, int pixels);

  /// Multisamples for a quality level 0..3.
  static int samplesFor(int qualityLevel);

  /// Whether what stands still is kept in an image drawn once (the default). Off, every frame
  /// draws everything: for comparing the two. Turned on again, the image is drawn again whole.
  void setKeepStill(bool keep);

 private:
  /// Multisamples for a quality level here: none on a software renderer, which smooths edges
  /// by a pass over the drawn models instead (Effects).
  int samplesAt(int quality) const;
  void prepareTarget(int width, int height, int samples);
  /// One step of the warm-up, so that no later frame waits for a shader: the `passes`
  /// (WarmUp::Pass) of `quality` once on a small frame, or a small model picture.
  void warm(const World& world, int quality, unsigned passes);
  /// One frame of the world into `target` at `quality`: the kept image of the still world, then
  /// what moves over it. `warmPasses` (WarmUp::Pass) non-zero: a warm-up, in which those passes
  /// run (with stand-ins where the world has nothing for them), on an image of their own.
  /// Returns false where the frame shows just what the target holds already.
  bool drawScene(const World& world, rendering::Target& target, int quality, unsigned warmPasses);
  /// The view, the models, light, fog, bursts and halos of the world, into `frame`.
  void gather(const World& world, const Camera* camera, rendering::Frame& frame);
  /// Models whose opacity is below 1, blended over the solid ones.
  static void drawSeeThrough(const rendering::Frame& frame);

  std::ostream& log_;
  std::unique_ptr<rendering::Programs> programs_;  // first made, last gone: the rooms below use it
  std::unique_ptr<rendering::MeshCache> meshes_;
  std::unique_ptr<rendering::ShadowPasses> shadows_;
  std::unique_ptr<rendering::Effects> effects_;
  std::unique_ptr<rendering::KeptImage> kept_;
  std::unique_ptr<rendering::WarmUp> warmUp_;
  std::unique_ptr<rendering::Target> target_;
  const rendering::Target* shown_ = nullptr;  // the target the last frame was finished in
  std::map<std::pair<std::string, int>, unsigned> pictures_;
  int maxSamples_ = 0;
  bool software_ = false;
};

}  // namespace lumora
