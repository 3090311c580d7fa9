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
#include "platform/scene/World.h"
#include "platform/store/SaveStore.h"

namespace lumora {

Recorder::Recorder(World& world, const RunHeader& header, KeptRuns& kept, std::ostream& log)
    : world_(world), kept_(kept), log_(log) {
  std::error_code ec;
  std::filesystem::create_directories(kept_.folder(), ec);
  journal_ = ::open(kept_.folder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (journal_ < 0) return;  // a folder or disk without unnamed files: this game is not recorded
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
  if (journal_ < 0) return;
  world_.setObserver(nullptr);
  ::close(journal_);
  journal_ = -1;
}

void Recorder::frameBegins(double dt) {
  frame_.dt = dt;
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

void Recorder::outsideCallDelivered(const OutsideCall& call) { frame_.calls.push_back(call); }

void Recorder::frameEnded() {
  writer_.frame(frame_);
  ++frames_;
  if (block_.size() >= kBlock && !flushBlock()) return stopRecording();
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
  RunEnd end{watch_.scene(), watch_.level(), runFirstFrame_, frames_, watch_.score(), lastPlacement_, watch_.car()};
  std::string tail = block_;
  RunWriter::end(tail, end);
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

}  // namespace lumora
