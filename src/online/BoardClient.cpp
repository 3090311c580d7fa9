/*
 * Turns calls about runs and board pages into single HTTP requests and folds whatever comes back
 * into one Answer. The constructor splits the address once; after that each call builds its own
 * client from the origin and timeout, sends its request under the prefix and passes the result to
 * answerOf. No connection or other state is shared between calls. Two lookups beside the class
 * translate between scene names and the board's track names.
 */
#include "online/BoardClient.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace lumora {

namespace {

// Both lookups below read this table, one in each direction, so a new track needs one pair here.
constexpr std::pair<const char*, const char*> kTracks[] = {{"LumoraScene", "countryside"}, {"LumoraScene2", "city"}};

httplib::Headers withKey(const std::optional<std::string>& key) {
  httplib::Headers h;
  if (key) h.emplace("Authorization", "Bearer " + *key);
  return h;
}

BoardClient::Answer answerOf(const httplib::Result& result) {
  BoardClient::Answer a;
  // No HTTP response came at all, so status stays 0 and reached() is false.
  if (!result) {
    a.error = "the board does not answer (" + httplib::to_string(result.error()) + ")";
    return a;
  }
  a.status = result->status;
  a.body = result->body;
  if (a.status >= 400) {
    // Parsing without exceptions: a body that is not JSON, such as a proxy's HTML page, is no
    // object and gets the general message below.
    nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_string()) a.error = j["error"].get<std::string>();
    if (a.error.empty()) a.error = "the board answered " + std::to_string(a.status);
  }
  if (a.status == 429 && result->has_header("Retry-After")) {
    try {
      // Clamped to between a second and an hour: "0" gives 1 and "7200" gives 3600. The header may
      // also hold a date, on which stoi throws, and then 30 is used.
      a.retryAfter = std::clamp(std::stoi(result->get_header_value("Retry-After")), 1, 3600);
    } catch (const std::exception&) {
      a.retryAfter = 30;
    }
  }
  return a;
}

}  // namespace

std::string boardTrackOf(const std::string& scene) {
  for (const auto& [s, track] : kTracks) {
    if (scene == s) return track;
  }
  return "";
}

std::string sceneOfBoardTrack(const std::string& track) {
  for (const auto& [scene, t] : kTracks) {
    if (track == t) return scene;
  }
  return "";
}

std::string percentEncoded(const std::string& text) {
  static const char* const digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum is undefined for negative values and the shift below must give an
  // index from 0 to 15. The byte 0xC3 becomes "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

BoardClient::BoardClient(const std::string& address, std::chrono::milliseconds timeout) : timeout_(timeout) {
  std::size_t hostStart = address.find("://") + 3;
  std::size_t slash = address.find('/', hostStart);
  origin_ = address.substr(0, slash);
  prefix_ = slash == std::string::npos ? "" : address.substr(slash);
  while (!prefix_.empty() && prefix_.back() == '/') prefix_.pop_back();
}

namespace {

/// A client for one request, bounded by `timeout` in connecting, reading and writing.
httplib::Client clientFor(const std::string& origin, std::chrono::milliseconds timeout) {
  httplib::Client c(origin);
  // The library takes whole seconds and the rest in microseconds: 1500 ms becomes 1 and 500000.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
  c.set_connection_timeout(seconds.count(), micros.count());
  c.set_read_timeout(seconds.count(), micros.count());
  c.set_write_timeout(seconds.count(), micros.count());
  c.set_follow_location(false);  // the key goes to the address the player gave, and nowhere else
  c.set_keep_alive(false);
  return c;
}

}  // namespace

BoardClient::Answer BoardClient::submit(const std::string& runBytes, const std::string& key,
                                        const std::string& name) const {
  httplib::Client c = clientFor(origin_, timeout_);
  httplib::Headers h = withKey(key);
  h.emplace("X-Lumora-Name", percentEncoded(name));
  return answerOf(c.Post((prefix_ + "/v1/runs").c_str(), h, runBytes, "application/octet-stream"));
}

BoardClient::Answer BoardClient::get(const std::string& path, const std::optional<std::string>& key) const {
  httplib::Client c = clientFor(origin_, timeout_);
  return answerOf(c.Get((prefix_ + path).c_str(), withKey(key)));
}

BoardClient::Answer BoardClient::run(const std::string& id) const { return get("/v1/runs/" + id, std::nullopt); }

BoardClient::Answer BoardClient::runFile(const std::string& id, std::size_t largest) const {
  httplib::Client c = clientFor(origin_, timeout_);
  std::string body;
  bool tooLarge = false;
  httplib::Result result = c.Get((prefix_ + "/v1/runs/" + id + "/file").c_str(), httplib::Headers{},
                                 [](const httplib::Response&) { return true; },
                                 [&](const char* data, std::size_t length) {
                                   // Checked before appending, so `body` stays within `largest`
                                   // whatever length the board announces. Returning false stops
                                   // the transfer.
                                   tooLarge = body.size() + length > largest;
                                   if (!tooLarge) body.append(data, length);
                                   return !tooLarge;
                                 });
  // Must come before answerOf: a stopped transfer is a failed result, which would read as a board
  // that does not answer.
  if (tooLarge) return {0, "", "the board sent more than a run file holds", 0};
  Answer a = answerOf(result);
  // The receiver took the bytes, so they are put into the answer here; with another status they
  // are dropped.
  if (a.status == 200) a.body = std::move(body);
  return a;
}

BoardClient::Answer BoardClient::board(const std::string& track, int level, const std::string& period, int limit,
                                       const std::optional<std::string>& key) const {
  return get(
      "/v1/boards/" + track + "/" + std::to_string(level) + "?period=" + period + "&limit=" + std::to_string(limit),
      key);
}

BoardClient::Answer BoardClient::health() const { return get("/v1/health", std::nullopt); }

}  // namespace lumora
