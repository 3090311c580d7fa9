#pragma once
// Records the game as it is played, in a window or headless: the world's one FrameObserver.
// Before every frame while no run is on it notes the state a run would start from (RunStart)
// and starts its frames afresh; once a run begins, its frames gather in memory. When the run
// ends scoring more than the one kept for its track and speed level, the start, the frames and
// the end record become the new kept run (KeptRuns, on its keeper's thread, so that the frame the
// run ends in does not wait for the disk). A file thus holds the run alone, whatever came before
// it. While a run is on, the kept run of its track and level drives a ghost beside it, unless the
// player has switched ghosts off.

#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "replay/Ghost.h"
#include "replay/KeptRuns.h"
#include "replay/RaceWatch.h"
#include "replay/RunFile.h"

namespace lumora {

class World;

/// Whether `call` presses a control the player can press now: a shown Button that takes the
/// pointer, or a shown Slider, on the object its path names.
bool pressableControl(World& world, const OutsideCall& call);

/// The saved setting that hides ghosts: 1 hides them, anything else shows them.
inline constexpr const char* kGhostsHiddenKey = "ghostsHidden";

class Recorder : public FrameObserver {
 public:
  /// Records `world` from its first frame; `header` says how the game began (its build and the
  /// saved progress).
  Recorder(World& world, const RunHeader& header, KeptRuns& kept, std::ostream& log);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void frameBegins(double dt) override;
  void fixedStepDone() override;
  void outsideCallDelivered(const OutsideCall& call) override;
  void frameEnded() override;

 private:
  void runEnded();
  void askForGhost();
  void startGhost();
  void sayFailures();
  void sayFailure(const std::string& failure);
  void stopRecording();
  void say(const std::string& what);

  World& world_;
  KeptRuns& kept_;
  std::ostream& log_;
  std::string build_;
  bool recording_ = false;
  std::optional<RunStart> start_;            ///< where the frames in frames_ start from, if the game can keep it
  std::string startProblem_;                 ///< why not, when it cannot
  std::string frames_;                       ///< encoded frames since start_
  std::map<std::string, float> startStore_;  ///< the saved progress as the run on began
  RunWriter writer_{frames_};
  std::uint32_t framesWritten_ = 0;  ///< frames in frames_
  RaceWatch watch_;
  Ghost ghost_;
  RunFrame frame_;
  std::uint32_t runFirstFrame_ = 0;
  RunPlacement lastPlacement_;
  bool ended_ = false;            ///< a run ended in this frame
  bool failed_ = false;           ///< a kept run could not be written: said once
  bool said_ = false;             ///< why runs are not kept has been said
  std::string tainted_;           ///< why no later run can be kept: something no player can do
  bool ghostAsked_ = false;       ///< the kept run is being read for the ghost of the run on
  std::size_t stepsIntoRun_ = 0;  ///< fixed steps since the run on began
};

}  // namespace lumora
