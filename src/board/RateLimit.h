#pragma once
// Token buckets by name (a key's hash, an address): each holds up to `burst` requests and fills
// at `perMinute`. In memory, per process: behind several board processes each keeps its own.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumora::board {

class RateLimit {
 public:
  RateLimit(double perMinute, double burst) : rate_(perMinute / 60), burst_(burst) {}
  /// 0 when `who` may go on now (and takes one token), else the whole seconds until it may.
  /// A rate of 0 limits nothing.
  std::int64_t wait(const std::string& who, double now);

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  double rate_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace lumora::board
