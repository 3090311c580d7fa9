#include "replay/Recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "platform/files/WholeFile.h"
#include "platform/input/Input.h"
#include "platform/scene/DataFile.h"
#include "platform/scene/World.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Widgets.h"

namespace lumora {

Recorder::Recorder(World& world, const RunHeader& header, KeptRuns& kept, std::ostream& log)
    : world_(world), kept_(kept), log_(log) {
  // Its reader would refuse a header of more keys: such a game keeps no run rather than one
  // that cannot be read back.
  if (header.store.size() > RunLimits::kMostStoreKeys) {
    say("no run of this game is kept: the saved progress holds more than " + std::to_string(RunLimits::kMostStoreKeys) +
        " keys");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(kept_.folder(), ec);
  journal_ = ::open(kept_.folder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (journal_ < 0) {  // a folder or disk without unnamed files
    say("no run of this game is kept: cannot record it in " + kept_.folder().string() + " (" + std::strerror(errno) +
        ")");
    return;
  }
  block_.reserve(kBlock * 2);
  writer_.header(header);
  world_.setObserver(this);
}

Recorder::~Recorder() {
  ghost_.stop(world_);
  kept_.waitForKeeps();  // a run the game ended with is kept before the game goes
  sayFailures();
  stopRecording();
}

void Recorder::stopRecording() {
  world_.setObserver(nullptr);
  if (journal_ >= 0) ::close(journal_);
  journal_ = -1;
}

void Recorder::stopRecording(const std::string& why) {
  stopRecording();
  say("recording stopped: " + why + "; no later run of this game is kept");
}

void Recorder::say(const std::string& what) {
  if (said_) return;
  log_ << "lumora: " << what << "; the game plays on\n";
  said_ = true;
}

void Recorder::frameBegins(double dt) {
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
  if (step.car) {
    frame_.placements.push_back(*step.car);
    lastPlacement_ = *step.car;
  }
  if (step.event == RaceWatch::Event::Began) {
    runFirstFrame_ = frames_;
    askForGhost();
  } else if (ghost_.active()) {
    ghost_.step(world_);
  } else if (watch_.running()) {
    startGhost();
  }
  ++stepsIntoRun_;
  if (step.event == RaceWatch::Event::Ended) ended_ = true;
  if (!watch_.running() && ghost_.active()) ghost_.stop(world_);
}

// A game is played again from its first frame, so what no player can do taints every run after it.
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
    // Nothing more is recorded; the race is still watched, so that the first run to end says why
    // it is not kept.
    if (journal_ >= 0) ::close(journal_);
    journal_ = -1;
    if (ended_) say("no run of this game is kept: " + tainted_);
    return;
  }
  if (journal_ < 0) return;
  if (frames_ >= RunLimits::kMostFrames || written_ + block_.size() > RunLimits::kLargestFile - 2 * kBlock) {
    return stopRecording("the game has gone on longer than a kept run may hold");
  }
  writer_.frame(frame_);
  ++frames_;
  if (block_.size() >= kBlock && !flushBlock())
    return stopRecording("the disk of " + kept_.folder().string() + " is too full");
  if (ended_) runEnded();
}

// The disk keeps room for the saved progress: a journal that would eat into it stops.
bool Recorder::flushBlock() {
  if (!kept_.roomFor(block_.size())) return false;
  if (writeAll(journal_, block_) != 0) return false;
  written_ += block_.size();
  block_.clear();
  return true;
}

// The kept run is read on the keeper's thread; its ghost starts once it is read, where the kept
// car was as many fixed steps into its run.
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
  std::vector<RunPlacement>& path = (*read)->path;
  path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(std::min(stepsIntoRun_, path.size())));
  ghost_.start(world_, std::move(path), (*read)->car);
}

// The run is kept on the keeper's thread, from a descriptor of the journal of its own (the
// journal only grows past the bytes it takes) and a copy of the frames still in memory.
void Recorder::runEnded() {
  sayFailures();
  if (stepsIntoRun_ > RunLimits::kMostRunSteps) {
    return sayFailure("a run of more than " + std::to_string(RunLimits::kMostRunSteps / 3000) + " minutes is not kept");
  }
  RunEnd end{watch_.scene(), watch_.level(), runFirstFrame_, frames_, watch_.score(), lastPlacement_, watch_.car()};
  std::string tail = block_;
  RunWriter::endRecord(tail, end);
  int journal = ::fcntl(journal_, F_DUPFD_CLOEXEC, 0);
  if (journal < 0) return sayFailure("cannot keep the run (" + std::string(std::strerror(errno)) + ")");
  kept_.keepInBackground({end.scene, end.level, end.score, journal, written_, std::move(tail)});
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
