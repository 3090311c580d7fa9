// Fuzzes the model reader and, for every model it accepts, the triangles built from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/ModelFile.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    lumora::buildMesh(lumora::parseModel(text, "fuzz.json"));
  } catch (const lumora::LoadError&) {
  }
  return 0;
}
