#pragma once
// Plays a recorded run again in a world made as its header says (seed, start scene, saved
// progress): before each frame it puts back that frame's input and outside calls, and after
// each fixed step it compares the car with the recorded placement. A run that was edited, or
// that this build plays differently, shows as the first difference.
//
//     RunPlayer player(world, reader, true);
//     double dt;
//     while (player.next(dt)) world.frame(dt);
//     std::string difference = player.finish();

#include <string>

#include "replay/RaceWatch.h"
#include "replay/RunFile.h"

namespace lumora {

class World;

class RunPlayer : public FrameObserver {
 public:
  /// `setsDisplay`: the display takes each frame's recorded size (headless; a window keeps its own).
  RunPlayer(World& world, RunReader& reader, bool setsDisplay);
  ~RunPlayer() override;
  RunPlayer(const RunPlayer&) = delete;
  RunPlayer& operator=(const RunPlayer&) = delete;

  /// Readies the next recorded frame and gives its dt; false after the last frame, or once the
  /// game has gone another way than the file says. Throws RunFileError for a malformed frame.
  bool next(double& dt);
  /// Whether next() has said there is no more to play: the last frame is played, or the game
  /// went another way.
  bool allPlayed() const { return allPlayed_; }
  /// How many frames next() has readied.
  std::uint32_t framesReadied() const { return index_; }
  /// Reads the end record (RunFileError when malformed) and returns the first difference between
  /// the file and the game played again, or "" when they agree.
  std::string finish();
  /// The points of the run the game played again, once finished.
  float score() const { return watch_.score(); }
  const RunEnd& claimed() const { return end_; }

  void frameBegins(double) override {}
  void fixedStepDone() override;
  void outsideCallDelivered(const OutsideCall&) override {}
  void frameEnded() override;

 private:
  World& world_;
  RunReader& reader_;
  bool setsDisplay_;
  RunFrame frame_;
  std::uint32_t index_ = 0;    ///< frames readied so far
  std::size_t placement_ = 0;  ///< the frame's placements compared so far
  std::size_t runStep_ = 0;    ///< fixed steps of the run on so far
  std::string difference_;
  bool began_ = false;
  std::uint32_t beganIn_ = 0, endedIn_ = 0;
  bool ended_ = false;
  bool allPlayed_ = false;
  RunPlacement last_;
  RaceWatch watch_;
  RunEnd end_;
};

}  // namespace lumora
