#pragma once
// The output the sound and music fuzz targets decode for: SDL's dummy device, opened as the
// game opens its own.
#include <SDL.h>
#include <SDL_mixer.h>
#include <stdlib.h>

inline void openDummyAudio() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) abort();
}
