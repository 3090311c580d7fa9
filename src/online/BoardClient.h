#pragma once
// The board's HTTP interface (docs/board.md), one request per call, each bounded in time: a
// board that does not answer within a few seconds is offline for that call. Nothing here
// retries; the caller (BoardLink, the `lumora board` commands) decides when to try again.
// The key goes only in the Authorization header and is never part of a message.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

/// The board's tracks as its addresses name them: "countryside" for the Countryside's scene,
/// "city" for the City's; "" for a scene that has no board.
std::string boardTrackOf(const std::string& scene);
std::string sceneOfBoardTrack(const std::string& track);

class BoardClient {
 public:
  /// `address` passed boardAddressProblem.
  explicit BoardClient(const std::string& address, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  /// What came back: `status` 0 when the board could not be reached (`error` says why).
  struct Answer {
    int status = 0;
    std::string body;
    std::string error;   ///< why there was no answer, or the board's own "error" text
    int retryAfter = 0;  ///< seconds, from a 429's Retry-After
    bool reached() const { return status != 0; }
  };

  Answer submit(const std::string& runBytes, const std::string& key, const std::string& name) const;
  Answer run(const std::string& id) const;
  /// A verified run's bytes; more than `largest` bytes is no answer.
  Answer runFile(const std::string& id, std::size_t largest) const;
  /// A board page; with `key` it also has the places around the player's best.
  Answer board(const std::string& track, int level, const std::string& period, int limit,
               const std::optional<std::string>& key) const;
  Answer health() const;

 private:
  Answer get(const std::string& path, const std::optional<std::string>& key) const;

  std::string origin_;  ///< scheme, host and port
  std::string prefix_;  ///< the address's path, without a trailing '/'
  std::chrono::milliseconds timeout_;
};

/// `text` percent-encoded for a header: every byte outside letters, digits and "-._~" as %XX.
std::string percentEncoded(const std::string& text);

}  // namespace lumora
