#pragma once
// Falling snow at high quality: a few thousand soft white flakes in a box that travels with the
// camera, drawn in one call, a point each. Where every flake is follows from the game time and the
// camera alone (the flakes stay put in the world while the box moves, and wrap round inside
// it), so screenshots repeat. Only the renderer uses this.

#include <epoxy/gl.h>

#include "backend/RenderMath.h"
#include "engine/math/Vec3.h"

namespace lumora::rendering {

class Snow {
 public:
  static constexpr int kFlakes = 3000;

  /// Uploads the flakes' seeds once.
  Snow();
  Snow(const Snow&) = delete;
  Snow& operator=(const Snow&) = delete;
  ~Snow();

  struct View {
    Mat4 view, projection;
    Vec3 eye, forward;
    float pixel = 0;  ///< world size of one pixel one unit in front of the eye
  };
  /// Draws the snowfall at `time` (game seconds) with the snow program; blending and depth as
  /// the caller has set them.
  void draw(GLuint program, const View& view, double time) const;

 private:
  GLuint vao_ = 0, seeds_ = 0;
};

}  // namespace lumora::rendering
