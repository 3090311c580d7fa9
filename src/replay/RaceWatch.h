#pragma once
// Follows the race of the scene after each fixed step, for the recorder and for a replay's
// check: whether a run is on (the speed level's `playing`), where the car "auto(Clone)" is, and
// when a run begins and ends, with its scene, speed level and points.

#include <optional>
#include <string>
#include <vector>

#include "replay/RunFile.h"

namespace lumora {

class World;

class RaceWatch {
 public:
  enum class Event { None, Began, Ended };
  struct Step {
    Event event = Event::None;
    std::optional<RunPlacement> car;  ///< while a run is on, and in the step it ends
  };
  /// What the fixed step just done shows. A run whose scene goes (a track changed) simply ends
  /// without a score: `ended` stays false.
  Step afterFixedStep(World& world);

  bool running() const { return running_; }
  /// Whether the speed level of the scene's track says a run is on now.
  static bool playing(World& world);
  const std::string& scene() const { return scene_; }  ///< of the run on or last ended
  int level() const { return level_; }
  float score() const { return score_; }  ///< points of the run last ended
  /// How the car of the run that began last looks, relative to its own placement.
  const std::vector<RunCarPart>& car() const { return car_; }

 private:
  bool running_ = false;
  std::string scene_;
  int level_ = 1;
  float score_ = 0;
  std::vector<RunCarPart> car_;
};

}  // namespace lumora
