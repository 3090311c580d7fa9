#pragma once
// Records the game as it is played, in a window or headless: the world's one FrameObserver.
// Frames are encoded into a block in memory, and each full block goes to a journal, an unnamed
// file in the runs folder that vanishes with the game, so memory stays the same however long
// the game runs. When a run ends scoring more than the one kept for its track and speed level,
// the journal so far and the run's end record become the new kept run (KeptRuns, on its keeper's
// thread, so that the frame the run ends in does not wait for the disk). While a run
// is on, the kept run of its track and level drives a ghost beside it, unless the player has
// switched ghosts off. Where the disk has too little room left (KeptRuns::kSpareBytes, kept for
// the saved progress), recording stops for the rest of the game.

#include <iosfwd>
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
  /// Records `world` from its first frame; `header` says how it began.
  Recorder(World& world, const RunHeader& header, KeptRuns& kept, std::ostream& log);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void frameBegins(double dt) override;
  void fixedStepDone() override;
  void outsideCallDelivered(const OutsideCall& call) override;
  void frameEnded() override;

 private:
  static constexpr std::size_t kBlock = 1 << 16;  ///< bytes gathered before they go to the journal

  void runEnded();
  void askForGhost();
  void startGhost();
  bool flushBlock();
  void sayFailures();
  void sayFailure(const std::string& failure);
  void stopRecording();
  void stopRecording(const std::string& why);  ///< and says why, once
  void say(const std::string& what);

  World& world_;
  KeptRuns& kept_;
  std::ostream& log_;
  int journal_ = -1;            ///< the journal's descriptor; -1 once recording has stopped
  std::uintmax_t written_ = 0;  ///< bytes in the journal
  std::string block_;           ///< encoded frames not yet in the journal
  RunWriter writer_{block_};
  RaceWatch watch_;
  Ghost ghost_;
  RunFrame frame_;
  std::uint32_t frames_ = 0;  ///< frames recorded
  std::uint32_t runFirstFrame_ = 0;
  RunPlacement lastPlacement_;
  bool ended_ = false;            ///< a run ended in this frame
  bool failed_ = false;           ///< a kept run could not be written: said once
  bool said_ = false;             ///< why recording stopped has been said
  std::string tainted_;           ///< why no later run can be kept: something no player can do
  bool ghostAsked_ = false;       ///< the kept run is being read for the ghost of the run on
  std::size_t stepsIntoRun_ = 0;  ///< fixed steps since the run on began
};

}  // namespace lumora
