#include "engine/render/StillSet.h"

#include <algorithm>

namespace lumora {

const StillSet::Verdict& StillSet::update(std::span<const DrawKey> keys, std::span<const float> rows,
                                          std::size_t stride, bool invalidated) {
  ++frame_;
  bool left = false;
  std::size_t added = 0;
  std::vector<Entry*> drawn(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::span<const float> row = rows.subspan(i * stride, stride);
    auto [it, isNew] = entries_.try_emplace(keys[i]);
    Entry& e = it->second;
    added += isNew;
    // A key drawn twice in one frame compares with itself: it never settles.
    bool same = !isNew && e.seen != frame_ && std::equal(row.begin(), row.end(), e.row.begin(), e.row.end());
    if (same) {
      ++e.unchanged;
    } else {
      e.row.assign(row.begin(), row.end());
      e.unchanged = 0;
      left = left || e.kept;
      e.kept = false;
    }
    e.seen = frame_;
    drawn[i] = &e;
  }
  // A frame of newcomers only: all kept at once, what moves leaves on the next frame.
  if (added == keys.size()) {
    for (Entry* e : drawn) e->unchanged = kSettleFrames;
  }
  int waited = -1;  // the longest a settled newcomer has waited, in frames
  bool anyKept = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    if (e.seen != frame_) {
      left = left || e.kept;
      it = entries_.erase(it);
      continue;
    }
    anyKept = anyKept || e.kept;
    if (!e.kept && e.unchanged >= kSettleFrames) waited = std::max(waited, e.unchanged - kSettleFrames);
    ++it;
  }
  // With nothing kept yet, the first settled newcomers are worth a redraw at once.
  verdict_.redraw = invalidated || left || (waited >= 0 && (!anyKept || waited >= kJoinWaitFrames));
  if (verdict_.redraw) {
    for (auto& [key, e] : entries_) e.kept = e.unchanged >= kSettleFrames;
  }
  verdict_.kept.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) verdict_.kept[i] = drawn[i]->kept;
  return verdict_;
}

}  // namespace lumora
