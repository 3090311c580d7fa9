#pragma once
// What the run file targets read: a file's opening as this build writes it (the magic, the
// format and this build's name, which a fuzzer could not guess), then the fuzzer's bytes, then
// the checksum of all of it, so that the fuzzer reaches what the checksum guards.
#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/RunFile.h"

inline std::string runFileOf(const std::uint8_t* data, std::size_t size) {
  std::string file = "LUMORUN\n";
  auto u32 = [&](std::uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
  u32(lumora::kRunFormatVersion);
  u32(static_cast<std::uint32_t>(lumora::thisBuild().size()));
  file += lumora::thisBuild();
  file.append(reinterpret_cast<const char*>(data), size);
  lumora::RunChecksum sum;
  sum.add(file.data(), file.size());
  lumora::RunWriter::appendChecksum(file, sum);
  return file;
}
