/*
 * Queues warm-up passes by quality and hands them out first in, first out: drawn fills the queue,
 * due empties it, and queued_ stops a quality from being queued twice.
 */
#include "backend/WarmUp.h"

#include <algorithm>

namespace lumora::rendering {

std::optional<WarmUp::Step> WarmUp::due(int quality) {
  // Clearing the flag lets drawn queue the dropped quality afresh: with steps for 1 in front,
  // due(2) pops them and the next drawn(1) adds its full set again. A picture step suits every
  // quality, so it ends the loop.
  while (!steps_.empty() && steps_.front().passes != kPicture && steps_.front().quality != quality) {
    queued_[static_cast<std::size_t>(steps_.front().quality)] = false;
    steps_.pop_front();
  }
  if (steps_.empty()) return std::nullopt;
  Step step = steps_.front();
  steps_.pop_front();
  return step;
}

void WarmUp::drawn(int quality) {
  quality = std::clamp(quality, 0, 3);
  bool& queued = queued_[static_cast<std::size_t>(quality)];
  if (!queued) {
    for (unsigned pass : {kMoving, kSeeThrough, kBillboards}) steps_.push_back({quality, pass});
    if (quality >= kShadowQuality) steps_.push_back({quality, kSmooth});
    if (quality >= kHighQuality) steps_.push_back({quality, kSnow});
  }
  queued = true;
  if (!pictureQueued_) steps_.push_back({quality, kPicture});
  pictureQueued_ = true;
}

void WarmUp::keepOneToWarmWith(Frame& f) {
  if (f.batches.empty()) return;
  auto least = std::min_element(f.batches.begin(), f.batches.end(), [](const Frame::Batch& a, const Frame::Batch& b) {
    return a.mesh->vertices < b.mesh->vertices;
  });
  // Saved first, since replacing batches invalidates least; the same index picks the matching
  // entry of instances, boxes and keys.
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
