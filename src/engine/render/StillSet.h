#pragma once
// Which of the things drawn stand still. A fixed camera sees the same world frame after frame,
// so the window draws what stands still once into a kept image and each frame only what moves
// over it. Each frame the renderer hands over every instance it draws: a key (the object and
// the mesh it draws) and the numbers it draws it with (its placement, tint, glow). An instance
// joins the kept image once those numbers stayed the same for kSettleFrames frames; a kept one
// that changes, or is drawn no more, leaves it at once, and the image must then be drawn again.
// Settled newcomers wait for such a redraw, or kJoinWaitFrames frames at most, so things that
// come to rest one after another cost one redraw between them rather than one each. A frame of
// newcomers only (the first, or the first of a new scene) keeps all of them at once: what moves
// leaves on the next frame, and the rest need not be drawn whole for the settling frames.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/scene/Handle.h"

namespace lumora {

/// What one instance is: the object drawn and what it is drawn with (a mesh; a rebuilt road or
/// a changed model is another key, so the old one leaves the image).
struct DrawKey {
  ObjectId object;
  const void* mesh = nullptr;
  friend bool operator==(const DrawKey&, const DrawKey&) = default;
};

struct DrawKeyHash {
  std::size_t operator()(const DrawKey& k) const noexcept {
    return std::hash<ObjectId>{}(k.object) ^ (std::hash<const void*>{}(k.mesh) << 1);
  }
};

class StillSet {
 public:
  static constexpr int kSettleFrames = 20;
  static constexpr int kJoinWaitFrames = 60;

  struct Verdict {
    std::vector<bool> kept;  ///< per instance: drawn in the kept image (so not each frame)
    bool redraw = false;     ///< the kept image must be drawn again, with exactly the kept ones
  };

  /// One frame: `keys[i]` and `rows[i * stride ..]` are instance i. `invalidated`: the kept image
  /// no longer shows the world (a resize, another camera or light): it is drawn again with what
  /// has settled. Duplicate keys are never kept.
  const Verdict& update(std::span<const DrawKey> keys, std::span<const float> rows, std::size_t stride,
                        bool invalidated);
  /// Forgets everything (a new scene): nothing is kept until it settles.
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::vector<float> row;
    int unchanged = 0;  ///< frames in a row its numbers stayed the same
    bool kept = false;
    std::uint64_t seen = 0;  ///< the last frame it was drawn in
  };
  std::unordered_map<DrawKey, Entry, DrawKeyHash> entries_;
  std::uint64_t frame_ = 0;
  Verdict verdict_;
};

}  // namespace lumora
