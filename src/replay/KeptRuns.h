#pragma once
// The best run of each track and speed level, kept in the data folder's runs/ as
// SCENE-LEVEL.run ("LumoraScene-2.run"): its id is the file's name without ".run". A run is kept
// only when it scores more than the one kept before it; each is written into a new file beside
// it, flushed to the disk and renamed over the old one, so a kill at any moment leaves the old
// best or the new one whole.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

class KeptRuns {
 public:
  const std::filesystem::path& folder() const { return folder_; }
  explicit KeptRuns(std::filesystem::path dataDir) : folder_(std::move(dataDir) / "runs") {}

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
  /// Every run kept that can be read, by id. `damaged` hears each file that cannot, and why.
  std::vector<Run> list(const std::function<void(const std::filesystem::path&, const std::string&)>& damaged = {});
  /// Removes every kept run ("Erase data").
  void eraseAll();

 private:
  std::filesystem::path folder_;
  std::map<std::string, std::optional<float>> scores_;  ///< read or written so far, by id
};

/// The run kept in `file`: its scene, level and score, reading the whole file (throws RunFileError).
KeptRuns::Run readKeptRun(const std::filesystem::path& file);

}  // namespace lumora
