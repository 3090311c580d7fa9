#include "replay/RunPlayer.h"

#include "engine/input/Input.h"
#include "engine/scene/DataFile.h"
#include "engine/scene/World.h"
#include "replay/Recorder.h"

namespace lumora {

namespace {
std::string text(const RunPlacement& p) {
  auto n = [](float v) { return std::to_string(v); };
  return "(" + n(p.position.x) + ", " + n(p.position.y) + ", " + n(p.position.z) + ")";
}
}  // namespace

RunPlayer::RunPlayer(World& world, RunReader& reader, bool setsDisplay)
    : world_(world), reader_(reader), setsDisplay_(setsDisplay) {
  world_.setObserver(this);
}

RunPlayer::~RunPlayer() { world_.setObserver(nullptr); }

bool RunPlayer::next(double& dt) {
  if (!difference_.empty() || !reader_.nextFrame(frame_)) {
    allPlayed_ = true;
    return false;
  }
  dt = frame_.dt;
  if (setsDisplay_) world_.display().setActualSize(frame_.width, frame_.height);
  world_.input().setPending(frame_.input);
  if (!frame_.calls.empty()) {
    world_.post([this, calls = frame_.calls, frame = index_] {
      for (const OutsideCall& c : calls) {
        // Only a press the player could make then: a control that is shown and takes the pointer.
        if (!pressableControl(world_, c)) {
          if (difference_.empty())
            difference_ =
                "frame " + std::to_string(frame) + ": presses " + printable(c.path) + ", which is not there to press";
          return;
        }
        world_.deliver(c);
      }
    });
  }
  placement_ = 0;
  ++index_;
  return true;
}

void RunPlayer::fixedStepDone() {
  RaceWatch::Step step = watch_.afterFixedStep(world_);
  const std::uint32_t frame = index_ - 1;
  if (step.event == RaceWatch::Event::Began) {
    began_ = true;
    beganIn_ = frame;
    runStep_ = 0;
  }
  if (step.event == RaceWatch::Event::Ended) {
    ended_ = true;
    endedIn_ = frame;
  }
  if (!step.car) return;
  last_ = *step.car;
  // The file holds the car's placement after every placementEvery-th fixed step of the run.
  if (runStep_++ % reader_.placementEvery() != 0) return;
  if (!difference_.empty()) return;
  if (placement_ >= frame_.placements.size()) {
    difference_ = "frame " + std::to_string(frame) + ": the car drives on where the file says it stood still";
  } else if (!(frame_.placements[placement_] == *step.car)) {
    difference_ = "frame " + std::to_string(frame) + ": the car is at " + text(*step.car) + " where the file says " +
                  text(frame_.placements[placement_]);
  }
  ++placement_;
}

void RunPlayer::frameEnded() {
  if (difference_.empty() && placement_ < frame_.placements.size()) {
    difference_ = "frame " + std::to_string(index_ - 1) + ": the file moves the car where the game does not";
  }
}

std::string RunPlayer::finish() {
  while (!difference_.empty() && reader_.nextFrame(frame_)) {
    // the rest of a run that went another way is still read, so a malformed file says so
  }
  end_ = reader_.end();
  if (!difference_.empty()) return difference_;
  const std::uint32_t last = end_.frames - 1;
  if (!ended_ || endedIn_ != last) return "the run does not end in the file's last frame";
  if (!began_ || beganIn_ != end_.firstFrame) return "the run does not begin where the file says";
  if (watch_.scene() != end_.scene || watch_.level() != end_.level) {
    return "the run is on " + watch_.scene() + " at level " + std::to_string(watch_.level()) + "; the file says " +
           end_.scene + " at level " + std::to_string(end_.level);
  }
  if (watch_.score() != end_.score) {
    return "the run scores " + std::to_string(watch_.score()) + "; the file claims " + std::to_string(end_.score);
  }
  if (!(last_ == end_.finalPlacement))
    return "the car ends at " + text(last_) + "; the file says " + text(end_.finalPlacement);
  // The ghost is drawn as the file says the car looked: only as the car the run drove.
  if (watch_.car() != end_.car) return "the car looks otherwise than the file says";
  return "";
}

}  // namespace lumora
