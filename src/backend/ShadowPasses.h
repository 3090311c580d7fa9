#pragma once
// The sun's shadow passes of a frame, at the qualities that have shadows: the light's frustum
// fitted to what the camera sees, the still models' depth (drawn with the kept image, and again
// only where what it holds changed), the moving models' depth over a copy of it (again only
// when they moved), and the still models drawn once more where a moving one's shadow may fall.
// A warm-up draws into tiny maps of its own, so the kept ones stay as they are. Only the
// renderer uses this.

#include <epoxy/gl.h>

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "backend/RenderFrame.h"
#include "backend/ShadowMap.h"

namespace lumora::rendering {

class ShadowPasses {
 public:
  ShadowPasses(const Programs& programs, std::ostream& log);

  /// The maps this frame draws with: a warm-up's own, or the kept ones.
  void useFor(bool warm) { sun_ = warm ? warmMap_.get() : map_.get(); }
  /// The sun's frustum for the frame, where its quality has shadows.
  void fitSun(Frame& frame);
  /// How the map sees the world for the frame's sun.
  Seen seen(const Frame& frame) const;
  /// The still models' depth with the instances `kept`: the whole map, or only `part` of it
  /// from the models standing in it.
  void drawStill(const Frame& frame, const std::vector<bool>& kept, const std::optional<ScreenRect>& part);
  GLuint stillTexture() const { return sun_->stillTexture(); }
  /// The map with every shadow, the moving models' drawn over the still ones'; the texture to
  /// shade what moves with.
  GLuint drawMoving(const Frame& frame, const std::vector<bool>& moving, bool stillRedrawn);
  /// Whether `map` (from drawMoving) holds the moving models' shadows as well. No map (0: a
  /// frame without shadows) holds none, whether or not the full map was ever made.
  bool hasMovingShadows(GLuint map) const { return map != 0 && map == sun_->texture(); }
  /// Clears a texel of the warm-up's still map, as drawStill clears a part of the kept one.
  void warmClearWithin();
  /// The still models where a moving one's shadow may fall, drawn again over themselves into
  /// the bound frame, with the program the caller has set up.
  static void drawReceivers(const Frame& frame, const std::vector<bool>& kept, const std::vector<bool>& moving);

 private:
  void begin(const Frame& frame) const;
  static void end();

  const Programs& programs_;
  std::unique_ptr<ShadowMap> map_;
  std::unique_ptr<ShadowMap> warmMap_;         // tiny, for warming the passes up
  ShadowMap* sun_ = nullptr;                   // the one this frame draws with
  std::vector<float> movingShadows_;           // the moving instances the full map was drawn with
  std::optional<ScreenRect> movingShadowsAt_;  // and where in it, once drawn
};

}  // namespace lumora::rendering
