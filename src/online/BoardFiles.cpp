/*
 * Keeps the online board's settings, secret key and run records as files, and reads them back so
 * that damage shows as missing values. Settings and key go through writePrivateFile, while runs
 * and their records go through writeFileWhole. A run is named by the hash of its bytes, which ties
 * its .run and .json files together and makes handing it twice harmless. BoardFiles holds just the
 * folder's path and caches nothing, so each call sees the disk as it is.
 */
#include "online/BoardFiles.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "engine/files/WholeFile.h"
#include "engine/text/PlayerName.h"
#include "engine/text/Translate.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

bool isHexKey(const std::string& s) {
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty file gives an empty string, not nullopt: copying no characters marks `bytes` as
  // failed, and the test looks at `in`.
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

std::optional<nlohmann::json> readJson(const fs::path& file) {
  std::optional<std::string> text = readFile(file);
  if (!text) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

/// `j[key]` when it is of type T, else `fallback`: a damaged file reads as missing values, never throws.
template <class T>
T valueOr(const nlohmann::json& j, const char* key, T fallback) {
  if (!j.contains(key)) return fallback;
  const nlohmann::json& v = j[key];
  if constexpr (std::is_same_v<T, bool>) {
    return v.is_boolean() ? v.get<bool>() : fallback;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v.is_string() ? v.get<std::string>() : fallback;
  } else if constexpr (std::is_floating_point_v<T>) {
    // Takes whole numbers too, so a score written as 12 reads as 12.0. The integer branch below is
    // stricter: 3.5 gives the fallback.
    return v.is_number() ? v.get<T>() : fallback;
  } else {
    return v.is_number_integer() ? v.get<T>() : fallback;
  }
}

// Indexed by the value of BoardRunRecord::Status, so the order must match the enum, and the 4 in
// statusNamed must follow its size. The words are stored in the records: rename one and kept
// records that hold it read as waiting.
constexpr const char* kStatusNames[] = {"waiting", "sent", "verified", "refused"};

std::string statusName(BoardRunRecord::Status s) { return kStatusNames[static_cast<int>(s)]; }

BoardRunRecord::Status statusNamed(const std::string& name) {
  for (int i = 0; i < 4; ++i) {
    if (name == kStatusNames[i]) return static_cast<BoardRunRecord::Status>(i);
  }
  // An unknown or missing status counts as waiting, so the run is offered to the board again
  // rather than forgotten.
  return BoardRunRecord::Status::Waiting;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A SHA-256 digest is 32 bytes, so the result is 64 digits, the length isHexKey and the run ids
  // expect.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
  return hex(digest, length);
}

std::string makeBoardKey() {
  unsigned char bytes[32];
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from `got` until all 32 are there.
  for (std::size_t got = 0; got < sizeof bytes;) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw std::runtime_error("the system gives no random bytes (" + std::string(std::strerror(errno)) + ")");
    got += static_cast<std::size_t>(n);
  }
  return hex(bytes, sizeof bytes);
}

// The checks run from scheme to characters to host, and the first that fails gives the message.
// BoardClient's constructor depends on this having passed, since it looks for "://" without
// checking.
std::string boardAddressProblem(const std::string& address) {
  std::string rest;
  if (address.rfind("http://", 0) == 0) {
    rest = address.substr(7);
  } else if (address.rfind("https://", 0) == 0) {
    rest = address.substr(8);
  } else {
    return trMark("The board's address starts with http:// or https://");
  }
  for (unsigned char c : address) {
    // Refuses the space, control characters, DEL and bytes beyond ASCII, so a host name with
    // accented letters must be given in its ASCII form.
    if (c <= 0x20 || c >= 0x7F) return trMark("The board's address may not hold spaces or control characters");
  }
  std::string host = rest.substr(0, rest.find('/'));
  if (host.empty() || host.find('@') != std::string::npos || host.front() == ':') {
    return trMark("The board's address names no host");
  }
  return "";
}

std::string writePrivateFile(const fs::path& file, std::string_view bytes) {
  fs::path part = file;
  part += ".part";
  ::unlink(part.c_str());  // left by a game killed while writing
  // O_EXCL makes the open fail if something has taken the name since the unlink, and O_NOFOLLOW
  // refuses a link, so the bytes go into a file created here.
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::strerror(errno);
  int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;  // whatever the umask
  if (!error) error = writeAll(fd, bytes);
  // Flushed before the rename: otherwise a power cut could leave the final name on a file whose
  // bytes had not reached the disk.
  if (!error && ::fsync(fd) != 0) error = errno;
  // The file is closed even after a failure, but the first error is the one reported.
  if (::close(fd) != 0 && !error) error = errno;
  // The rename replaces the old file in one step, so a reader finds either the old or the new
  // content.
  if (!error && std::rename(part.c_str(), file.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(part.c_str());
    return std::strerror(error);
  }
  return "";
}

BoardSettings BoardFiles::settings() const {
  BoardSettings s;
  std::optional<nlohmann::json> j = readJson(folder_ / "settings.json");
  if (!j) return s;
  s.on = valueOr(*j, "on", false);
  s.name = valueOr(*j, "name", std::string());
  s.address = valueOr(*j, "address", std::string());
  // The file can be edited by hand, so name and address pass the same checks as in the opt-in. One
  // that fails is cleared, and without a name the board is off.
  if (!playerNameProblem(s.name).empty()) s.name.clear();
  if (!boardAddressProblem(s.address).empty()) s.address.clear();
  if (s.name.empty()) s.on = false;
  return s;
}

std::string BoardFiles::save(const BoardSettings& s) const {
  std::error_code ec;
  // A failure here needs no report of its own: the write below then fails too and says why.
  fs::create_directories(folder_, ec);
  nlohmann::json j = {{"on", s.on}, {"name", s.name}, {"address", s.address}};
  return writePrivateFile(folder_ / "settings.json", j.dump(2) + "\n");
}

std::optional<std::string> BoardFiles::key() const {
  std::optional<std::string> text = readFile(folder_ / "key");
  if (!text) return std::nullopt;
  // Drops the newline that keyOrNew writes. For a file of newlines alone, npos + 1 wraps to 0,
  // leaving an empty string that isHexKey refuses.
  std::string k = text->substr(0, text->find_last_not_of("\n") + 1);
  if (!isHexKey(k)) return std::nullopt;
  return k;
}

std::string BoardFiles::keyOrNew() const {
  // A key file that does not hold 64 hex digits counts as none, and a new key replaces it.
  if (std::optional<std::string> k = key()) return *k;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  ::chmod(folder_.c_str(), 0700);
  std::string k = makeBoardKey();
  if (std::string why = writePrivateFile(folder_ / "key", k + "\n"); !why.empty()) {
    throw std::runtime_error("cannot keep the board key in " + folder_.string() + " (" + why + ")");
  }
  return k;
}

std::string BoardFiles::handRun(std::string_view bytes, const std::string& scene, int level, float score) const {
  std::string id = sha256Hex(bytes);
  fs::path record = runsFolder() / (id + ".json");
  std::error_code ec;
  // The record marks a run as handed. It is written after the bytes, so a kill in between leaves a
  // .run without a record, and handing the run again starts over.
  if (fs::exists(record, ec)) return id;
  fs::create_directories(runsFolder(), ec);
  if (std::string why = writeFileWhole(runsFolder() / (id + ".run"), bytes); !why.empty()) {
    throw std::runtime_error("cannot keep the run for the board in " + runsFolder().string() + " (" + why + ")");
  }
  BoardRunRecord r;
  r.id = id;
  r.scene = scene;
  r.level = level;
  r.score = score;
  update(r);
  return id;
}

std::vector<BoardRunRecord> BoardFiles::runs() const {
  std::vector<std::pair<std::int64_t, BoardRunRecord>> found;
  std::error_code ec;
  // With `ec` given, a missing folder yields an empty loop instead of an exception, as before the
  // first run is handed.
  for (const fs::directory_entry& e : fs::directory_iterator(runsFolder(), ec)) {
    if (e.path().extension() != ".json") continue;
    std::optional<nlohmann::json> j = readJson(e.path());
    if (!j) continue;
    BoardRunRecord r;
    // The id comes from the file's name; the record itself does not store it.
    r.id = e.path().stem().string();
    r.scene = valueOr(*j, "scene", std::string());
    r.level = valueOr(*j, "level", 1);
    r.score = valueOr(*j, "score", 0.0f);
    r.status = statusNamed(valueOr(*j, "status", std::string()));
    r.weekRank = valueOr(*j, "weekRank", 0);
    r.weekPlayers = valueOr(*j, "weekPlayers", 0);
    r.allRank = valueOr(*j, "allRank", 0);
    r.allPlayers = valueOr(*j, "allPlayers", 0);
    r.reason = valueOr(*j, "reason", std::string());
    found.emplace_back(valueOr(*j, "handed", std::int64_t{0}), r);
  }
  // The directory lists files in no set order, so the stored time decides. A record without one
  // counts as 0 and comes first.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BoardRunRecord> out;
  out.reserve(found.size());
  for (auto& [when, r] : found) out.push_back(std::move(r));
  return out;
}

std::optional<std::string> BoardFiles::waitingBytes(const std::string& id) const {
  return readFile(runsFolder() / (id + ".run"));
}

void BoardFiles::update(const BoardRunRecord& r) const {
  fs::path file = runsFolder() / (r.id + ".json");
  // BoardRunRecord does not carry the time of handing, so it is read from the old record and
  // written back. Without this, each change of status would move the run to the end of runs(). 0
  // means no time is known, and the present one is taken, in microseconds.
  std::int64_t handed = 0;
  if (std::optional<nlohmann::json> old = readJson(file)) handed = valueOr(*old, "handed", std::int64_t{0});
  if (handed == 0) {
    handed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count();
  }
  nlohmann::json j = {{"scene", r.scene},       {"level", r.level},
                      {"score", r.score},       {"status", statusName(r.status)},
                      {"weekRank", r.weekRank}, {"weekPlayers", r.weekPlayers},
                      {"allRank", r.allRank},   {"allPlayers", r.allPlayers},
                      {"reason", r.reason},     {"handed", handed}};
  writeFileWhole(file, j.dump(2) + "\n");
  std::error_code ec;
  // The bytes stay until the board has judged the run: a board that loses a run it took gets it again.
  if (r.status == BoardRunRecord::Status::Verified || r.status == BoardRunRecord::Status::Refused) {
    fs::remove(runsFolder() / (r.id + ".run"), ec);
  }
}

void BoardFiles::eraseAll() const {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

}  // namespace lumora
