#include "engine/scene/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/scene/SceneLoader.h"
#include "engine/text/Utf8.h"

namespace lumora {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string jsonMessage(const json::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    if (auto close = what.find("] "); close != what.npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

/// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto c = decodeUtf8(s, i);
  return c ? c->length : 0;
}

/// Refuses what is not a plain file, or is one larger than a data file may be (`size` bytes, when
/// more has been read than the file said it held).
void refuseUnlessPlainFile(const fs::path& file, const struct stat& st, std::uintmax_t size = 0) {
  if (S_ISDIR(st.st_mode)) throw LoadError({file.string() + ": is a folder, not a file"});
  if (!S_ISREG(st.st_mode)) throw LoadError({file.string() + ": is not a regular file"});
  size = std::max(size, static_cast<std::uintmax_t>(st.st_size));
  if (size > kMaxDataFileBytes) {
    throw LoadError({file.string() + ": is " + std::to_string(size) + " bytes, more than the " +
                     std::to_string(kMaxDataFileBytes) + " a data file may have"});
  }
}

}  // namespace

std::filesystem::path assetFile(const std::filesystem::path& assets, const std::string& folder,
                                const std::string& name) {
  std::filesystem::path made = assets / folder / (name + ".json");
  std::error_code error;
  if (std::filesystem::exists(made, error)) return made;
  std::filesystem::path generated = assets / kGeneratedAssets / folder / (name + ".json");
  return std::filesystem::exists(generated, error) ? generated : made;
}

std::string readDataFile(const fs::path& file, const std::string& missing) {
  // Asked before opening, so that no device or pipe is ever opened (opening some has effects of
  // its own, and a pipe can stall the open), and asked again of what was opened, so that what is
  // read is what was checked, and read only up to the limit, however it grows meanwhile.
  struct stat before {};
  if (stat(file.c_str(), &before) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw LoadError({file.string() + ": cannot be read (" + missing + ")"});
    throw LoadError({file.string() + ": cannot be read (" + std::strerror(errno) + ")"});
  }
  refuseUnlessPlainFile(file, before);
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw LoadError({file.string() + ": cannot be read (" + std::strerror(errno) + ")"});
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat opened {};
  if (fstat(fd, &opened) != 0) throw LoadError({file.string() + ": cannot be read (" + std::strerror(errno) + ")"});
  refuseUnlessPlainFile(file, opened);

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(opened.st_size) + 1);
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw LoadError({file.string() + ": cannot be read (" + std::strerror(errno) + ")"});
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxDataFileBytes) refuseUnlessPlainFile(file, opened, bytes.size());
  }
}

namespace {

// Whether lists and objects nest more than `most` levels anywhere in the text, in one pass that
// skips strings. The parser's own per-value callback did the same at many times the cost.
bool nestsDeeperThan(const std::string& text, int most) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > most) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

json parseDataJson(const std::string& text, const std::string& file) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw LoadError({file + ": is empty (expected JSON)"});
  if (nestsDeeperThan(text, kMaxJsonDepth)) {
    throw LoadError({file + ": lists and objects nest more than " + std::to_string(kMaxJsonDepth) + " levels deep"});
  }
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    throw LoadError({file + ": not valid JSON: " + jsonMessage(e)});
  }
}

std::optional<float> finiteFloat(const json& j) {
  if (!j.is_number()) return std::nullopt;
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return std::nullopt;
  return static_cast<float>(d);
}

std::optional<Vec3> boundedVector(const json& j, double limit) {
  if (!j.is_array() || j.size() != 3) return std::nullopt;
  std::optional<float> x = finiteFloat(j[0]), y = finiteFloat(j[1]), z = finiteFloat(j[2]);
  if (!x || !y || !z || std::fabs(*x) > limit || std::fabs(*y) > limit || std::fabs(*z) > limit) return std::nullopt;
  return Vec3{*x, *y, *z};
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string printable(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c >= 0x80 ? utf8Length(text, i) : (c < 0x20 || c == 0x7F) ? 0 : 1;
    if (n == 0) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace lumora
