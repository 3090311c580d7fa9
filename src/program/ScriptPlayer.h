#pragma once
// Plays an input script into a world, frame by frame, as a player at the keyboard and pointer
// would. An action applies at the first frame whose start time is at or after its time. Input
// state (keys, axis, pointer, buttons) is set before the frame runs; clicks, presses, releases,
// slider moves and calls are posted to the frame's per-frame step, like real UI events.
// A missing or hidden target is a note on the log stream, and the run goes on.

#include <iosfwd>
#include <vector>

#include "engine/input/InputScript.h"

namespace lumora {

class World;

class ScriptPlayer {
 public:
  ScriptPlayer(std::vector<ScriptAction> actions, std::ostream& log) : actions_(std::move(actions)), log_(log) {}

  /// Applies every action due at a frame starting at `frameStart` seconds. Returns false when a
  /// quit action is due: the run ends before that frame.
  bool applyDue(World& world, double frameStart);
  bool finished() const { return next_ >= actions_.size(); }

 private:
  void apply(World& world, const ScriptAction& a);
  void post(World& world, const ScriptAction& a);
  void call(World& world, const ScriptAction& a);

  std::vector<ScriptAction> actions_;
  std::size_t next_ = 0;
  std::ostream& log_;
};

}  // namespace lumora
