// Fuzzes the sound loader: the input is a sound effect's file, decoded as the game decodes it
// (a WAV file only, converted for the output device) on SDL's dummy device.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "DummyAudio.h"
#include "backend/audio/SdlAudio.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  openDummyAudio();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    Mix_FreeChunk(lumora::SdlAudio::decodeSound(bytes, "fuzz.wav"));
  } catch (const lumora::LoadError&) {
  }
  return 0;
}
