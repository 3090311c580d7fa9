#include "board/Identity.h"

#include <openssl/evp.h>

#include <cstdint>

namespace lumora::board {

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

namespace {

bool lowerHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The next code point of `s` from `at`, moving `at` past it; -1 for a malformed sequence
/// (overlong, a surrogate, past U+10FFFF, cut short).
long nextCodePoint(const std::string& s, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(at);
  int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0 || at + static_cast<std::size_t>(more) >= s.size()) return -1;
  long cp = more == 0 ? b : b & (0x3F >> more);
  for (int i = 1; i <= more; ++i) {
    unsigned char c = byte(at + static_cast<std::size_t>(i));
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  static const long least[] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  at += static_cast<std::size_t>(more) + 1;
  return cp;
}

bool unprintable(long cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)  // C0, DEL and C1 controls
         || (cp >= 0x202A && cp <= 0x202E)        // bidirectional embeddings and overrides
         || (cp >= 0x2066 && cp <= 0x2069)        // bidirectional isolates
         || (cp >= 0x200B && cp <= 0x200D)        // zero-width space, non-joiner, joiner
         || cp == 0x2060 || cp == 0xFEFF          // word joiner, zero-width no-break space
         || cp == 0x200E || cp == 0x200F          // left-to-right and right-to-left marks
         || cp == 0x2028 || cp == 0x2029;         // line and paragraph separators
}

}  // namespace

std::optional<std::string> bearerKey(const std::string& authorization) {
  const std::string prefix = "Bearer ";
  if (authorization.rfind(prefix, 0) != 0) return std::nullopt;
  std::string key = authorization.substr(prefix.size());
  if (key.size() != 64 || !lowerHex(key)) return std::nullopt;
  return key;
}

std::optional<std::string> percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string nameFault(const std::string& name) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < name.size();) {
    long cp = nextCodePoint(name, at);
    if (cp < 0) return "the name is not UTF-8";
    if (unprintable(cp)) return "the name holds a control, bidirectional or zero-width character";
    ++count;
  }
  if (count == 0) return "the name is empty";
  if (count > 20) return "the name is longer than 20 characters";
  return "";
}

}  // namespace lumora::board
