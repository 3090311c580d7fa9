#pragma once
// The ghost car: a see-through white copy of the car of the run kept for this track and speed level,
// driving that run's path one recorded placement per fixed step from the moment a run starts.
// It is made of unlisted objects carrying only Models, so it collides with nothing, counts
// nothing and no name lookup finds it; it goes when its path ends, the run ends or its scene goes.

#include <vector>

#include "engine/scene/Ref.h"
#include "replay/RunFile.h"

namespace lumora {

class World;

class Ghost {
 public:
  // A look no car has: see-through white with a dark edge, lighter than every car on the dark
  // road and edged on the white snow, so that it is told from the car by its lightness, not only
  // by its hue.
  static constexpr float kOpacity = 0.7f;
  static constexpr float kWhiten = 1;
  static constexpr float kGlow = 0.6f;  // mostly its own white: the bluish moonlight does not tint it
  static constexpr float kOutline = 0.8f;

  /// Starts a ghost in `world` on `path`, placements `every` fixed steps apart (drawn between
  /// them), looking as `car`, `fromStep` fixed steps into its run; nothing for an empty path.
  void start(World& world, std::vector<RunPlacement> path, const std::vector<RunCarPart>& car, std::uint32_t every = 1,
             std::size_t fromStep = 0);
  /// Moves it to its next placement (after each fixed step of the run), ending it past the last.
  void step(World& world);
  void stop(World& world);
  bool active() const { return static_cast<bool>(root_); }

 private:
  ObjectRef root_;
  std::vector<RunPlacement> path_;
  std::uint32_t every_ = 1;
  std::size_t next_ = 0;  ///< fixed steps into the run of the next placement
};

/// The path and look of the run kept in `file`, for its ghost (throws RunFileError).
struct GhostRun {
  std::vector<RunPlacement> path;
  std::vector<RunCarPart> car;
  std::uint32_t every = 1;  ///< fixed steps between two placements of the path
};
GhostRun readGhostRun(std::istream& in);

}  // namespace lumora
