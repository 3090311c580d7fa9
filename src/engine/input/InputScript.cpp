#include "engine/input/InputScript.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/text/Utf8.h"

namespace lumora {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

/// Longest line a script may have; no action needs more than a few dozen characters.
constexpr std::size_t kMaxLineLength = 4096;

/// Reads one line (without its '\n') into `raw`, at most kMaxLineLength characters of it, so a
/// file without line breaks is not read into memory whole. False at the end of the stream.
bool readLine(std::istream& in, std::string& raw, bool& tooLong) {
  raw.clear();
  bool any = false;
  char c;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return true;
    if (raw.size() == kMaxLineLength) {
      tooLong = true;
      return true;
    }
    raw += c;
  }
  return any;
}

/// Why the line cannot be read as text, or nothing: it must be well-formed UTF-8 without control
/// characters (NUL, escape, the C1 controls...); tabs are blanks.
std::optional<std::string> unreadableText(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  for (std::size_t i = 0; i < s.size();) {
    std::string column = " at column " + std::to_string(i + 1);
    auto c = decodeUtf8(s, i);
    if (!c) {
      auto b = static_cast<unsigned char>(s[i]);
      return std::string("malformed UTF-8 (byte 0x") + hex[b >> 4] + hex[b & 0xF] + ")" + column;
    }
    if ((c->code < 0x20 && c->code != '\t') || (c->code >= 0x7F && c->code <= 0x9F)) {
      std::string code = std::string(c->code > 0x7F ? "U+00" : "0x") + hex[c->code >> 4] + hex[c->code & 0xF];
      return "unexpected control character " + (code + column);
    }
    i += c->length;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Component and operation names are written in the game's own languages ("vaikeusYlös"), so
// any letter beyond ASCII may appear in them: every byte of a multi-byte UTF-8 character counts
// as part of a name (the line has been checked to be well-formed). Plain tests, since <cctype>
// depends on the locale and is undefined for negative chars.
bool isIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isIdentifier(std::string_view s) {
  if (s.empty() || !isIdentStart(s.front())) return false;
  for (char c : s)
    if (!isIdentChar(c)) return false;
  return true;
}

/// The whole field as a finite number, or nothing. from_chars ignores the locale, and the
/// end check rejects trailing garbage such as "1.5s".
template <class T>
std::optional<T> parseNumber(std::string_view s) {
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> parseInt(std::string_view s) {
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

/// One non-blank, comment-free line split into fields, each a view into the line.
class LineParser {
 public:
  LineParser(const std::string& fileName, int lineNumber, std::string_view text)
      : fileName_(fileName), lineNumber_(lineNumber), text_(text) {
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && isBlank(text[i])) ++i;
      std::size_t start = i;
      while (i < text.size() && !isBlank(text[i])) ++i;
      if (i > start) fields_.push_back(text.substr(start, i - start));
    }
  }

  std::size_t size() const { return fields_.size(); }
  std::string_view field(std::size_t i) const { return fields_[i]; }

  /// `'field'` for messages, or "nothing" past the end of the line.
  std::string got(std::size_t i) const {
    return i < fields_.size() ? "got '" + std::string(fields_[i]) + "'" : "got nothing";
  }

  /// The line from field `first` up to (not including) field `last`, trimmed: object
  /// names keep their inner spaces exactly as written.
  std::string_view span(std::size_t first, std::size_t last) const {
    std::size_t begin = offset(first);
    std::size_t end = last < fields_.size() ? offset(last) : text_.size();
    return trim(text_.substr(begin, end - begin));
  }

  [[noreturn]] void fail(const std::string& message) const { throw InputScriptError(fileName_, lineNumber_, message); }

  void expectCount(std::size_t count) const {
    if (fields_.size() > count) fail("unexpected extra argument '" + std::string(fields_[count]) + "'");
  }

 private:
  std::size_t offset(std::size_t i) const { return static_cast<std::size_t>(fields_[i].data() - text_.data()); }

  const std::string& fileName_;
  int lineNumber_;
  std::string_view text_;
  std::vector<std::string_view> fields_;
};

constexpr std::string_view actionList = "key, axis, pointer, button, click, press, release, slider, call or quit";

/// Parses fields 1.. of a line (the action and its arguments) into `a`.
void parseAction(const LineParser& p, ScriptAction& a) {
  using Kind = ScriptAction::Kind;
  if (p.size() < 2) p.fail("expected an action after the time (" + std::string(actionList) + ")");
  std::string_view action = p.field(1);

  if (action == "key") {
    a.kind = Kind::Key;
    if (p.size() < 3) p.fail("expected a key name (Space, Return, Left or Right) after 'key'");
    auto key = keyFromName(p.field(2));
    if (!key) p.fail("unknown key '" + std::string(p.field(2)) + "' (expected Space, Return, Left or Right)");
    a.key = *key;
    p.expectCount(3);
  } else if (action == "axis") {
    a.kind = Kind::Axis;
    if (p.size() < 4) p.fail("expected an axis name and a value after 'axis'");
    if (!Input::isAxis(p.field(2))) p.fail("unknown axis '" + std::string(p.field(2)) + "' (expected Horizontal)");
    a.axis = p.field(2);
    // Out-of-range values are refused rather than clamped: "axis Horizontal 10" is a typo,
    // and clamping would hide it behind a run that merely looks slightly wrong.
    auto v = parseNumber<float>(p.field(3));
    if (!v || *v < -1 || *v > 1) p.fail("expected the axis value, a number from -1 to 1, " + p.got(3));
    a.value = *v;
    p.expectCount(4);
  } else if (action == "pointer") {
    a.kind = Kind::Pointer;
    if (p.size() < 4) p.fail("expected X and Y in pixels after 'pointer'");
    auto x = parseNumber<float>(p.field(2));
    if (!x) p.fail("expected a number for the pointer X, " + p.got(2));
    auto y = parseNumber<float>(p.field(3));
    if (!y) p.fail("expected a number for the pointer Y, " + p.got(3));
    a.position = {*x, *y};
    p.expectCount(4);
  } else if (action == "button") {
    a.kind = Kind::Button;
    auto index = p.size() > 2 ? parseInt(p.field(2)) : std::nullopt;
    if (!index || *index < 0 || *index > 1) p.fail("expected a button number (0 or 1) after 'button', " + p.got(2));
    a.button = *index;
    std::string_view state = p.size() > 3 ? p.field(3) : std::string_view{};
    if (state != "down" && state != "up") p.fail("expected 'down' or 'up' after the button number, " + p.got(3));
    a.down = state == "down";
    p.expectCount(4);
  } else if (action == "click" || action == "press" || action == "release") {
    a.kind = action == "click" ? Kind::Click : action == "press" ? Kind::Press : Kind::Release;
    if (p.size() < 3) p.fail("expected an object name after '" + std::string(action) + "'");
    a.name = p.span(2, p.size());
  } else if (action == "slider") {
    a.kind = Kind::Slider;
    if (p.size() < 4) p.fail("expected a slider name and then a value after 'slider'");
    auto v = parseNumber<float>(p.field(p.size() - 1));
    if (!v) p.fail("expected the slider value (a number) at the end of the line, " + p.got(p.size() - 1));
    a.name = p.span(2, p.size() - 1);
    a.value = *v;
  } else if (action == "call") {
    a.kind = Kind::Call;
    if (p.size() < 3) p.fail("expected TYPE.OPERATION after 'call'");
    std::string_view target = p.field(2);
    auto dot = target.find('.');
    std::string_view type = target.substr(0, dot);
    std::string_view operation = dot == target.npos ? std::string_view{} : target.substr(dot + 1);
    if (!isIdentifier(type) || !isIdentifier(operation))
      p.fail("expected TYPE.OPERATION, two identifiers joined by '.', " + p.got(2));
    a.type = type;
    a.operation = operation;
    if (p.size() > 3) {
      auto v = parseNumber<float>(p.field(3));
      if (!v) p.fail("expected a number for the call argument, " + p.got(3));
      a.argument = *v;
    }
    p.expectCount(4);
  } else if (action == "quit") {
    a.kind = Kind::Quit;
    p.expectCount(2);
  } else {
    p.fail("unknown action '" + std::string(action) + "' (expected " + std::string(actionList) + ")");
  }
}

}  // namespace

InputScriptError::InputScriptError(const std::string& fileName, int line, const std::string& message)
    : std::runtime_error(fileName + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message),
      line_(line) {}

std::vector<ScriptAction> parseInputScript(std::istream& in, const std::string& fileName) {
  std::vector<ScriptAction> actions;
  std::string raw;
  int lineNumber = 0;
  std::string previousTime;  // as written, for the ordering message
  int previousLine = 0;

  bool tooLong = false;
  while (readLine(in, raw, tooLong)) {
    ++lineNumber;
    if (tooLong) {
      throw InputScriptError(fileName, lineNumber,
                             "line is longer than " + std::to_string(kMaxLineLength) + " characters");
    }
    std::string_view text = raw;
    if (auto hash = text.find('#'); hash != text.npos) text = text.substr(0, hash);
    // Scripts edited on Windows end lines in "\r\n"; the '\r' is not part of the last field.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (auto why = unreadableText(text)) throw InputScriptError(fileName, lineNumber, *why);
    text = trim(text);
    if (text.empty()) continue;

    LineParser p(fileName, lineNumber, text);
    ScriptAction a;
    a.line = lineNumber;
    auto time = parseNumber<double>(p.field(0));
    if (!time) p.fail("expected a time in seconds, " + p.got(0));
    if (*time < 0) p.fail("time must not be negative, " + p.got(0));
    if (!actions.empty() && *time < actions.back().time)
      p.fail("time " + std::string(p.field(0)) + " is earlier than " + previousTime + " on line " +
             std::to_string(previousLine) + "; actions must be in time order");
    a.time = *time;
    parseAction(p, a);

    previousTime = p.field(0);
    previousLine = lineNumber;
    actions.push_back(std::move(a));
  }
  if (in.bad()) throw InputScriptError(fileName, 0, "could not be read");
  return actions;
}

}  // namespace lumora
