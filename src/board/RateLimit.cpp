#include "board/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace lumora::board {

std::int64_t RateLimit::wait(const std::string& who, double now) {
  if (rate_ <= 0) return 0;
  std::lock_guard lock(mutex_);
  if (buckets_.size() > 100000) {
    // Forget the buckets that have filled up again: they are as a new one would be.
    std::erase_if(buckets_, [&](const auto& b) { return b.second.tokens + (now - b.second.at) * rate_ >= burst_; });
  }
  auto [it, isNew] = buckets_.try_emplace(who, Bucket{burst_, now});
  Bucket& b = it->second;
  b.tokens = std::min(burst_, b.tokens + (now - b.at) * rate_);
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  return static_cast<std::int64_t>(std::ceil((1 - b.tokens) / rate_));
}

}  // namespace lumora::board
