#pragma once
// Where a roadside spawner stands between frames, for a recorded run's start: what it drew and
// whether a placement is pending (the pending call itself is the scheduler's). Each spawner
// gives it with state() and takes it back with restore().

namespace lumora {

struct SpawnerState {
  bool Spawning = false;
  float SpawnpointNumber = 0;
  float SpawnlahjaNumber = 0;  ///< presents only
};

}  // namespace lumora
