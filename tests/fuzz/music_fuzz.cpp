// Fuzzes the music loader: the input is a music file, checked and handed to the MIDI player as
// the game does it, with Debian's General MIDI soundfont, on SDL's dummy device. FluidSynth reads
// the notes only once it plays, so what the loader accepts is then also played on a looping
// FluidSynth player of its own: a file it cannot read, or one it would start again and again,
// would stall it here (a timeout), and any error it reports ends the run as a finding.
#include <fluidsynth.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "DummyAudio.h"
#include "backend/audio/SdlAudio.h"
#include "engine/scene/SceneLoader.h"

namespace {

fluid_settings_t* settings = nullptr;
fluid_synth_t* synth = nullptr;

void failOnError(int level, const char* message, void*) {
  std::fprintf(stderr, "fluidsynth: %s\n", message);
  if (level <= FLUID_ERR) abort();
}

void playLooping(const std::string& bytes) {
  fluid_player_t* player = new_fluid_player(synth);
  if (!player || fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK) abort();
  fluid_player_set_loop(player, -1);
  fluid_player_play(player);
  float left[64], right[64];
  for (int block = 0; block < 4; ++block) fluid_synth_write_float(synth, 64, left, 0, 1, right, 0, 1);
  fluid_player_stop(player);
  fluid_synth_write_float(synth, 64, left, 0, 1, right, 0, 1);  // lets the player see it is stopped
  delete_fluid_player(player);
  fluid_synth_system_reset(synth);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  openDummyAudio();
  for (const std::string& font : lumora::SdlAudio::defaultSoundFonts()) {
    if (std::ifstream(font)) {
      Mix_SetSoundFonts(font.c_str());
      break;
    }
  }
  if ((Mix_Init(MIX_INIT_MID) & MIX_INIT_MID) == 0) abort();
  // The player's own synthesizer needs no instruments: it only has to read and loop the notes.
  for (int level : {FLUID_PANIC, FLUID_ERR}) fluid_set_log_function(level, failOnError, nullptr);
  for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  settings = new_fluid_settings();
  synth = settings ? new_fluid_synth(settings) : nullptr;
  if (!synth) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    Mix_FreeMusic(lumora::SdlAudio::decodeMusic(bytes, "fuzz.mid"));
  } catch (const lumora::LoadError&) {
    return 0;
  }
  playLooping(bytes);
  return 0;
}
