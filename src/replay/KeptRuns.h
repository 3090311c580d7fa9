#pragma once
// The best run of each track and speed level, kept in the data folder's runs/ as
// SCENE-LEVEL.run ("LumoraScene-2.run"): its id is the file's name without ".run". A run is kept
// only when it scores more than the one kept before it; each is written into a new file beside
// it, flushed to the disk and renamed over the old one, so a kill at any moment leaves the old
// best or the new one whole. A game keeps its runs, and reads the kept one for its ghost, on a
// thread of its own (keepInBackground, readGhostInBackground): reading a kept run and writing a
// new one would hold up the frame a run starts or ends in.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/BackgroundWorker.h"
#include "replay/Ghost.h"

namespace lumora {

class KeptRuns {
 public:
  const std::filesystem::path& folder() const { return folder_; }
  explicit KeptRuns(const std::filesystem::path& dataDir) : folder_(dataDir / "runs") {}
  /// Waits for the runs still being kept in the background (the keeper goes first).
  ~KeptRuns() = default;
  KeptRuns(const KeptRuns&) = delete;
  KeptRuns& operator=(const KeptRuns&) = delete;

  struct Run {
    std::string id;     ///< "LumoraScene-2"
    std::string scene;  ///< the track's scene
    int level = 1;      ///< 1..4
    float score = 0;
  };

  static std::string idOf(const std::string& scene, int level) { return scene + "-" + std::to_string(level); }
  std::filesystem::path fileOf(const std::string& id) const { return folder_ / (id + ".run"); }

  /// The score of the run kept for the scene and level, if one is kept and can be read.
  std::optional<float> bestScore(const std::string& scene, int level);
  /// Keeps a run scoring `score` when it beats the kept one: `write` fills the new file's stream
  /// with its `size` bytes and says whether all went in. Returns true when the run is kept now.
  /// A run is not kept (false) where the disk would be left with less than kSpareBytes free,
  /// which the saved progress may need; it throws std::runtime_error (saying why) when it beats
  /// the best but cannot be written.
  bool keep(const std::string& scene, int level, float score, std::uintmax_t size,
            const std::function<bool(std::FILE*)>& write);
  /// Whether `bytes` more can be written into the runs folder's disk and kSpareBytes stay free.
  bool roomFor(std::uintmax_t bytes) const;
  static constexpr std::uintmax_t kSpareBytes = 16u << 20;

  /// A run for keepInBackground: the first `journalBytes` bytes of the file open as `journal`,
  /// then `tail`.
  struct Pending {
    std::string scene;
    int level = 1;
    float score = 0;
    int journal = -1;  ///< a descriptor the keeper closes when done
    std::uintmax_t journalBytes = 0;
    std::string tail;
  };
  /// Keeps `run` as keep() does, on the keeper's own thread (started by the first call), in the
  /// order given: nothing of it runs on the caller's thread. From the first call on, the kept
  /// scores are the keeper's: bestScore() and keep() are for instances that never call this.
  void keepInBackground(Pending run);
  /// Reads the run kept as `id` (or the one raced in its place) for its ghost on the keeper's thread, after every run
  /// given to keep before it; takeGhost() has it once read.
  void readGhostInBackground(const std::string& id);
  /// The ghost last asked for, once read (nullopt before): its run, or none when no run is kept
  /// under its id or the kept one cannot be read.
  std::optional<std::optional<GhostRun>> takeGhost();
  /// Waits until every run given to keepInBackground so far is kept or dropped, and every ghost
  /// asked for is read.
  void waitForKeeps();
  /// Why runs kept in the background could not be written since the last call, one line each,
  /// for the caller to say on its own thread.
  std::vector<std::string> takeFailures();

  /// Hears each run keepInBackground has kept, on the keeper's thread, with the file it is in.
  void setKeptHook(std::function<void(const std::filesystem::path& file, const Run& run)> hook) {
    keptHook_ = std::move(hook);
  }
  /// Where a run chosen to race (a board's run) stands in for the kept run as the ghost of its id.
  std::filesystem::path racedFileOf(const std::string& id) const { return folder_ / "raced" / (id + ".run"); }

  /// Every run kept that can be read, by id. `damaged` hears each file that cannot, and why.
  std::vector<Run> list(const std::function<void(const std::filesystem::path&, const std::string&)>& damaged = {});
  /// Removes every kept run ("Erase data"), once the runs being kept in the background are.
  void eraseAll();

 private:
  void inBackground(std::function<void()> task);
  void keepAll();
  bool keepNow(Pending& run);

  std::filesystem::path folder_;
  std::map<std::string, std::optional<float>> scores_;  ///< read or written so far, by id

  std::mutex mutex_;                         // guards what follows
  std::deque<std::function<void()>> queue_;  // given, not yet taken by the keeper
  std::vector<std::string> failures_;
  std::optional<std::optional<GhostRun>> ghost_;  // the ghost of the last ask, once read
  std::uint64_t ghostAsks_ = 0;
  std::function<void(const std::filesystem::path&, const Run&)> keptHook_;
  // Runs the queue; last, so that it goes first, keeping every run given before the rest goes.
  BackgroundWorker keeper_{[this] { keepAll(); }};
};

/// Reads a run file that someone else may have put there: only a plain file of at most
/// RunLimits::kLargestFile bytes is opened (a pipe would hold the reader forever, a device never
/// end, a huge file cost it dearly). Throws RunFileError saying why not.
class RunFileIn {
 public:
  explicit RunFileIn(const std::filesystem::path& file);
  std::istream& stream() { return in_; }

 private:
  std::unique_ptr<std::streambuf> buf_;
  std::istream in_{nullptr};
};

/// The run kept in `file`: its scene, level and score, reading the whole file (throws RunFileError).
KeptRuns::Run readKeptRun(const std::filesystem::path& file);

}  // namespace lumora
