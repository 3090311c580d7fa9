#pragma once
// The state a run depends on, as it stood at the start of the frame the run began in: what a run
// file begins with, so that it holds the run alone and not the game before it. The track and
// level, the car, the clock's phase, the random generator, what input carries into the frame,
// and each roadside spawner: what it drew, its pending placement and the pickup it placed. The
// rest of the world (menus, effects, earlier runs' leftovers) does not steer the car or count
// points.
//
// captureStart() takes it from a game (the recorder, before every frame while no run is on);
// applyStart() puts it into a world freshly loaded from the same saved progress, once its car
// stands ready, checking every field against what the game can be in.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/random/Random.h"
#include "engine/scene/World.h"

namespace lumora {

/// A start that the game cannot have been in, or that this world cannot be put into.
struct RunStartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// One roadside spawner of the scene, in the order of the scene's objects.
struct RunSpawner {
  enum class Kind : std::uint8_t { Present, Snowman, Elf };
  Kind kind = Kind::Snowman;
  bool spawning = false;                 ///< a placement is drawn and pending
  std::uint8_t point = 0;                ///< the drawn spawn point
  std::uint8_t present = 0;              ///< the drawn present template (presents only)
  double due = 0;                        ///< when the pending placement runs, seconds of game time
  std::optional<std::uint8_t> placedAt;  ///< the spawn point of the pickup it placed, if one stands
  std::uint8_t placedTemplate = 0;       ///< which present template that pickup is (presents only)
  bool operator==(const RunSpawner&) const = default;
};

struct RunStart {
  std::string scene;  ///< the track's scene
  int level = 2;      ///< the speed level, 1..4
  int car = 1;        ///< the chosen car of the track, 1..6
  World::Clock clock;
  std::array<std::uint64_t, Random::kStateWords> random{};
  Input::Carry input;
  Vec3 carPosition;
  Quat carRotation;
  std::optional<std::array<float, 2>> backfire;  ///< a backfiring car's two frame counts
  std::vector<RunSpawner> spawners;
  bool operator==(const RunStart&) const = default;
};

/// The state of `world` between frames, while no run is on and a car stands ready; nullopt when
/// there is no car, and RunStartError when the world is in a state a run file cannot hold (an elf
/// still spinning from a near miss).
std::optional<RunStart> captureStart(World& world);

/// Puts `start` into `world`, which has loaded `start.scene` from the run's saved progress and
/// whose car stands ready. Throws RunStartError naming the first field the game could not have.
void applyStart(World& world, const RunStart& start);

/// The longest a spawner's placement waits, seconds: the most it can be pending.
inline constexpr double kLongestSpawnWait = 9;

}  // namespace lumora
