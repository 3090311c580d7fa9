#pragma once
// The header of a run file of format 1, which began at the game's launch: what a file kept before
// runs began at their start opens with.
#include <cstdint>
#include <map>
#include <string>

#include "replay/RunFile.h"

namespace lumora::test {

inline std::string formerHeader(std::uint64_t seed, const std::string& scene,
                                const std::map<std::string, float>& store) {
  std::string out = "LUMORUN\n";
  auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto text = [&](const std::string& t) {
    u32(static_cast<std::uint32_t>(t.size()));
    out += t;
  };
  u32(1);
  text(thisBuild());
  out.append(reinterpret_cast<const char*>(&seed), 8);
  text(scene);
  u32(static_cast<std::uint32_t>(store.size()));
  for (const auto& [key, value] : store) {
    text(key);
    out.append(reinterpret_cast<const char*>(&value), 4);
  }
  return out;
}

}  // namespace lumora::test
