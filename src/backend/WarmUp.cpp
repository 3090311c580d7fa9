#include "backend/WarmUp.h"

#include <algorithm>

namespace lumora::rendering {

std::optional<int> WarmUp::due() {
  if (toWarm_.empty() || ++framesSinceWarm_ <= 2) return std::nullopt;
  int quality = toWarm_.back();
  toWarm_.pop_back();
  framesSinceWarm_ = 0;
  return quality;
}

bool WarmUp::firstFrameDrawn(int quality) {
  if (warmedFirst_) return false;
  warmedFirst_ = true;
  for (int q : {kHighQuality, kShadowQuality, 0}) {
    if (q != quality && !(q == 0 && quality < kShadowQuality)) toWarm_.push_back(q);
  }
  return true;
}

void WarmUp::keepOneToWarmWith(Frame& f) {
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

}  // namespace lumora::rendering
