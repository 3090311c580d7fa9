#include "replay/Recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <ostream>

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
    startGhost();
  } else if (ghost_.active()) {
    ghost_.step(world_);
  }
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
  const char* p = block_.data();
  std::size_t left = block_.size();
  while (left > 0) {
    ssize_t n = ::write(journal_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  written_ += block_.size();
  block_.clear();
  return true;
}

void Recorder::startGhost() {
  if (world_.store().readFloat(kGhostsHiddenKey) == 1) return;
  std::ifstream in(kept_.fileOf(KeptRuns::idOf(watch_.scene(), watch_.level())), std::ios::binary);
  if (!in) return;
  try {
    GhostRun run = readGhostRun(in);
    ghost_.start(world_, std::move(run.path), run.car);
  } catch (const RunFileError&) {
    // A damaged or foreign kept run shows no ghost; the next better run replaces it.
  }
}

// The journal, then the frames still in memory.
bool Recorder::copyJournal(std::FILE* out) {
  char chunk[1 << 16];
  for (off_t at = 0; at < static_cast<off_t>(written_);) {
    ssize_t n = ::pread(journal_, chunk, sizeof chunk, at);
    if (n <= 0) return false;
    if (std::fwrite(chunk, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) return false;
    at += n;
  }
  return std::fwrite(block_.data(), 1, block_.size(), out) == block_.size();
}

void Recorder::runEnded() {
  RunEnd end{watch_.scene(), watch_.level(), runFirstFrame_, frames_, watch_.score(), lastPlacement_, watch_.car()};
  std::string endRecord;
  RunWriter::end(endRecord, end);
  try {
    kept_.keep(end.scene, end.level, end.score, written_ + block_.size() + endRecord.size(), [&](std::FILE* out) {
      return copyJournal(out) && std::fwrite(endRecord.data(), 1, endRecord.size(), out) == endRecord.size();
    });
  } catch (const std::runtime_error& e) {
    if (!failed_) log_ << "lumora: " << e.what() << "; the game plays on\n";
    failed_ = true;
  }
}

}  // namespace lumora
