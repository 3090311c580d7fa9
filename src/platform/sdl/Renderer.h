#pragma once
// Draws a world through its shown main camera: every shown Model as coloured primitives (one
// vertex buffer per model, built once, drawn instanced in one call per model), one directional
// light with ambient light, per-fragment distance fog, and particle bursts as camera-facing
// billboards for their lifetime. The camera's background colour clears the screen. The world's
// frame (left-handed, y up) is turned into OpenGL's at the camera, in the view matrix only.
// Quality 3 draws with 4× multisampling, 2 with 2×, 1 and 0 without.
// Needs a current OpenGL 3.3 core context (Window) for its whole life.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumora {

class World;

/// An RGB image, rows from the top, 3 bytes a pixel.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

class Renderer {
 public:
  /// Compiles the shaders. Throws std::runtime_error when OpenGL refuses them.
  Renderer(std::filesystem::path assetsDir, std::ostream& log);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  /// Loads every model the world's objects name (throws LoadError for a bad model file) and
  /// draws one frame off screen, so the first shown frame does not stall.
  void preload(const World& world, int width, int height);
  /// Draws the world into a `width` × `height` pixel frame and onto the window's back buffer.
  void draw(const World& world, int width, int height);
  /// The last drawn frame.
  Image capture();

  /// Multisamples for a quality level 0..3.
  static int samplesFor(int qualityLevel);

 private:
  struct Mesh;
  struct Target;
  const Mesh& mesh(const std::string& name);
  void prepareTarget(int width, int height, int samples);

  std::filesystem::path assets_;
  std::ostream& log_;
  unsigned modelProgram_ = 0, particleProgram_ = 0;
  unsigned instanceBuffer_ = 0;
  unsigned particleVao_ = 0, particleBuffer_ = 0;
  std::map<std::string, std::unique_ptr<Mesh>> meshes_;
  std::unique_ptr<Target> target_;
  int maxSamples_ = 0;
};

}  // namespace lumora
