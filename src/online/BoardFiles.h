#pragma once
// What the game keeps for the online board, in the data folder's board/: settings.json (whether
// the player opted in, the name and the board's address), key (the player's secret key, 64 hex
// digits, readable by the player alone: mode 0600; it is never printed or logged), and runs/,
// one HASH.json per run handed to the board (its track, level and how it is doing) with, while
// the board has not yet judged it, its bytes beside it as HASH.run. Every file is written into a new file
// and renamed over the old one, so a kill leaves the old or the new one whole. "Erase data"
// removes the whole folder: the key is forgotten with the progress.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

/// Lowercase hex SHA-256 of `bytes`: a run's id on the board, and what the board keeps of a key.
std::string sha256Hex(std::string_view bytes);
/// A new secret key: 32 bytes from the system's random source, as 64 lowercase hex digits.
std::string makeBoardKey();

/// "" when `address` is a board's address the game talks to (http:// or https://, a host, an
/// optional port and path, no spaces or control characters), else why not.
std::string boardAddressProblem(const std::string& address);

struct BoardSettings {
  bool on = false;
  std::string name;
  std::string address;
};

/// A run handed to the board, by its id (the hash of its bytes).
struct BoardRunRecord {
  enum class Status { Waiting, Sent, Verified, Refused };
  std::string id;
  std::string scene;  ///< "LumoraScene"
  int level = 1;
  float score = 0;
  Status status = Status::Waiting;                                 ///< Waiting: not yet accepted by the board
  int weekRank = 0, weekPlayers = 0, allRank = 0, allPlayers = 0;  ///< once Verified
  std::string reason;                                              ///< once Refused
};

class BoardFiles {
 public:
  explicit BoardFiles(const std::filesystem::path& dataDir) : folder_(dataDir / "board") {}
  const std::filesystem::path& folder() const { return folder_; }

  /// The settings as kept; defaults when none are kept or the file cannot be read.
  BoardSettings settings() const;
  /// Keeps `s`; returns "" or why it could not.
  std::string save(const BoardSettings& s) const;

  /// The key kept, or nothing when none is (or it is not 64 hex digits).
  std::optional<std::string> key() const;
  /// The key kept, making and keeping a new one first when there is none. Throws
  /// std::runtime_error when a new one cannot be kept.
  std::string keyOrNew() const;

  /// Keeps `bytes` as a run waiting to be sent, with its record; returns its id. A run already
  /// handed (the same bytes) keeps the record it has. Throws std::runtime_error when it cannot.
  std::string handRun(std::string_view bytes, const std::string& scene, int level, float score) const;
  /// Every run record kept, oldest first; records that cannot be read are left out.
  std::vector<BoardRunRecord> runs() const;
  /// The bytes of a run waiting to be sent, or nothing when they are gone.
  std::optional<std::string> waitingBytes(const std::string& id) const;
  /// Keeps `record`; once the board has verified or refused the run, its bytes go.
  void update(const BoardRunRecord& record) const;

  /// Forgets everything: settings, key and runs.
  void eraseAll() const;

 private:
  std::filesystem::path runsFolder() const { return folder_ / "runs"; }
  std::filesystem::path folder_;
};

/// Writes `bytes` to `file` whole (a new file beside it, flushed, then renamed over it), readable
/// and writable by the player alone. Returns "" or why it could not.
std::string writePrivateFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace lumora
