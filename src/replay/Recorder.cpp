#include "replay/Recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "engine/files/WholeFile.h"
#include "engine/input/Input.h"
#include "engine/scene/DataFile.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/ui/Widgets.h"

namespace lumora {

Recorder::Recorder(World& world, const RunHeader& header, KeptRuns& kept, std::ostream& log)
    : world_(world), kept_(kept), log_(log), build_(header.build) {
  // Its reader would refuse a header of more keys: such a game keeps no run rather than one
  // that cannot be read back.
  if (header.store.size() > RunLimits::kMostStoreKeys) {
    say("no run of this game is kept: the saved progress holds more than " + std::to_string(RunLimits::kMostStoreKeys) +
        " keys");
    return;
  }
  recording_ = true;
  world_.setObserver(this);
}

Recorder::~Recorder() {
  ghost_.stop(world_);
  kept_.waitForKeeps();  // a run the game ended with is kept before the game goes
  sayFailures();
  stopRecording();
}

void Recorder::stopRecording() {
  if (recording_) world_.setObserver(nullptr);
  recording_ = false;
}

void Recorder::say(const std::string& what) {
  if (said_) return;
  log_ << "lumora: " << what << "; the game plays on\n";
  said_ = true;
}

void Recorder::frameBegins(double dt) {
  // While no run is on, each frame may be the first of the next run: the state it starts from is
  // noted, and the frames start afresh.
  if (!watch_.running() && !RaceWatch::playing(world_)) {
    try {
      start_ = captureStart(world_);
      startProblem_ = start_ ? "" : "no car stood ready";
    } catch (const RunStartError& e) {
      start_.reset();
      startProblem_ = e.what();
    }
    frames_.clear();
    writer_ = RunWriter(frames_);
    framesWritten_ = 0;
  }
  frame_.dt = std::clamp(dt, 0.0, RunLimits::kLongestFrame);  // all of it the world plays
  frame_.width = world_.display().width();
  frame_.height = world_.display().height();
  frame_.input = world_.input().pending();
  frame_.calls.clear();
  frame_.placements.clear();
  ended_ = false;
}

void Recorder::fixedStepDone() {
  RaceWatch::Step step = watch_.afterFixedStep(world_);
  if (step.event == RaceWatch::Event::Began) {
    runFirstFrame_ = framesWritten_;
    startStore_ = world_.store().entries();
    askForGhost();
  } else if (ghost_.active()) {
    ghost_.step(world_);
  } else if (watch_.running()) {
    startGhost();
  }
  if (step.car) {
    // The run's first fixed step, and every kPlacementEvery-th after it.
    if (stepsIntoRun_ % RunLimits::kPlacementEvery == 0) frame_.placements.push_back(*step.car);
    lastPlacement_ = *step.car;
  }
  ++stepsIntoRun_;
  if (step.event == RaceWatch::Event::Ended) ended_ = true;
  if (!watch_.running() && ghost_.active()) ghost_.stop(world_);
}

// What no player can do taints every run after it: the world it leaves may be one no run
// file's start can hold.
void Recorder::outsideCallDelivered(const OutsideCall& call) {
  if (!isPlayerCall(call) || !pressableControl(world_, call)) {
    tainted_ = "it was played with a call of " + printable(call.type + "." + call.operation) +
               ", which is no press of a control shown on the screen";
  }
  frame_.calls.push_back(call);
}

void Recorder::frameEnded() {
  if (frame_.calls.size() > RunLimits::kMostCalls) {
    tainted_ = "a frame held more than " + std::to_string(RunLimits::kMostCalls) + " presses of controls";
  }
  if (!tainted_.empty()) {
    if (ended_) say("no run of this game is kept: " + tainted_);
    return;
  }
  if (framesWritten_ < RunLimits::kMostFrames && frames_.size() < RunLimits::kLargestFile / 2) {
    writer_.frame(frame_);
    ++framesWritten_;
  } else if (start_) {
    start_.reset();
    startProblem_ = "it is longer than a kept run may be";
  }
  if (ended_) runEnded();
}

// The kept run of this track and level is read on the keeper's thread; its ghost starts once it
// is read, where the kept car was as many fixed steps into its run.
void Recorder::askForGhost() {
  stepsIntoRun_ = 0;
  ghostAsked_ = world_.store().readFloat(kGhostsHiddenKey) != 1;
  if (ghostAsked_) kept_.readGhostInBackground(KeptRuns::idOf(watch_.scene(), watch_.level()));
  startGhost();
}

void Recorder::startGhost() {
  if (!ghostAsked_) return;
  std::optional<std::optional<GhostRun>> read = kept_.takeGhost();
  if (!read) return;
  ghostAsked_ = false;
  if (!*read) return;
  ghost_.start(world_, std::move((*read)->path), (*read)->car, (*read)->every, stepsIntoRun_);
}

// The run is kept on the keeper's thread, which adds the checksum as it writes.
void Recorder::runEnded() {
  sayFailures();
  if (stepsIntoRun_ > RunLimits::kMostRunSteps || startStore_.size() > RunLimits::kMostStoreKeys) {
    start_.reset();
    startProblem_ = "it holds more than a kept run may";
  }
  if (!start_) return sayFailure("a run is not kept: " + startProblem_);
  RunEnd end{watch_.scene(), watch_.level(), runFirstFrame_, framesWritten_,
             watch_.score(), lastPlacement_, watch_.car()};
  std::string whole;
  RunWriter(whole).header({build_, 0, start_->scene, startStore_, start_});
  whole += frames_;
  RunWriter::endRecord(whole, end);
  kept_.keepInBackground({end.scene, end.level, end.score, -1, 0, std::move(whole)});
}

void Recorder::sayFailures() {
  for (const std::string& failure : kept_.takeFailures()) sayFailure(failure);
}

void Recorder::sayFailure(const std::string& failure) {
  if (!failed_) log_ << "lumora: " << failure << "; the game plays on\n";
  failed_ = true;
}

bool pressableControl(World& world, const OutsideCall& call) {
  Component* target = world.targetOf(call);
  if (!target || !target->gameObject().shown()) return false;
  if (const auto* button = dynamic_cast<const Button*>(target)) return button->interactable;
  return dynamic_cast<const Slider*>(target) != nullptr;
}

}  // namespace lumora
