#include "program/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "online/BoardFiles.h"

namespace lumora {

namespace {

/// One way to run the program: its arguments after "lumora", and what it does ("" for a form
/// that needs no words). --help wraps both to its width.
struct Form {
  const char* arguments;
  const char* does;
};

/// The ways to run the program; the flags' own lines follow them in --help.
const Form kForms[] = {
    {"[--data-dir DIR] [--assets DIR]", "play in a window"},
    {"--headless [--data-dir DIR] [--assets DIR] [--scene NAME] [--seed N] [--seconds S] [--input FILE] "
     "[--dump-store] [--dump-scene]",
     "run without window or sound"},
    {"--screenshot FILE [--seconds S] [--input FILE] [--scene NAME] [--seed N] [--data-dir DIR] [--assets DIR] "
     "[--window WxH]",
     "play S seconds in a window, save the last frame (PNG)"},
    {"[--headless | --screenshot FILE] ... --autopilot [--reaction S]",
     "the car steers itself toward the road's middle, reacting S seconds late (default 0.2); for demos and tuning"},
    {"[--screenshot FILE ...] [--window WxH] --frame-times FILE",
     "for benchmarks: in a window, write the time the first frame was shown, then each frame's seconds "
     "(bench/README.md)"},
    {"store list|get KEY|set KEY VALUE|erase [--data-dir DIR]", "read or edit the saved progress"},
    {"replay FILE [--assets DIR]", "play a recorded run in a window (P pauses)"},
    {"verify FILE [--assets DIR]",
     "play a recorded run again headless and print its score: exit 0 when it plays as the file claims, 1 when "
     "not, 2 when the file is malformed"},
    {"runs list|export ID FILE|import FILE [--data-dir DIR]", "list, copy out or bring in the best runs kept"},
    {"board top TRACK LEVEL|submit FILE|status [--board URL] [--data-dir DIR]",
     "the online board: its top 10 (TRACK countryside or city), send a run file, or what is sent and waiting"},
    {"--help | --version", ""},
};

const char* const kWhereSavesLive = "Saved progress lives in $XDG_DATA_HOME/lumora (default ~/.local/share/lumora).\n";

/// The options so far, and which flags asked for a mode that is checked once every flag is read.
struct Parse {
  Options o;
  bool reactionGiven = false;
  std::string headlessFlag;  ///< the last flag given that only goes with --headless, "" for none
  std::string scriptedFlag;  ///< the last flag given for a scripted run (--headless or --screenshot), "" for none
};

/// The run a flag only makes sense in; checked once every flag is read.
enum class Needs { AnyRun, Headless, ScriptedRun };

/// One command-line flag: the parser reads it and --help lists it from the same row.
struct Flag {
  const char* name;      ///< "--seed"
  const char* argument;  ///< the value's name in --help ("N"), "" for a switch that takes none
  void (*set)(Parse& p, const std::string& flag, const std::string& value);  ///< value is "" for a switch
  const char* help;                                                          ///< its line in --help
  Needs needs = Needs::AnyRun;
  const char* alias = nullptr;  ///< a short spelling, as "-h"
};

std::uint64_t parseSeed(const std::string& s) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size())
    throw UsageError("--seed expects a whole number >= 0, got '" + s + "'");
  return v;
}

double parseSeconds(const std::string& s, const std::string& flag) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0) {
    throw UsageError(flag + " expects a number of seconds >= 0, got '" + s + "'");
  }
  return v;
}

/// "1920x1080": a window size in pixels, each side from 1 to 16384.
Options::Size parseSize(const std::string& s, const std::string& flag) {
  constexpr int kLargest = 16384;  // past the largest texture any OpenGL 3.3 driver draws into
  Options::Size size;
  const char* end = s.data() + s.size();
  auto [x, ec] = std::from_chars(s.data(), end, size.width);
  bool ok = ec == std::errc() && x != end && (*x == 'x' || *x == 'X');
  if (ok) {
    auto [last, ec2] = std::from_chars(x + 1, end, size.height);
    ok = ec2 == std::errc() && last == end && x + 1 != end;
  }
  if (!ok || size.width < 1 || size.height < 1 || size.width > kLargest || size.height > kLargest) {
    throw UsageError(flag + " expects WIDTHxHEIGHT in pixels, each 1 to " + std::to_string(kLargest) + ", got '" + s +
                     "'");
  }
  return size;
}

/// A folder or file name, which may not be empty: `what` is "a folder" or "a file name".
std::filesystem::path nonEmptyPath(const std::string& s, const std::string& flag, const char* what) {
  if (s.empty()) throw UsageError(flag + " expects " + what);
  return s;
}

/// The commands that take the place of a game, by the word that names them.
constexpr std::pair<const char*, Options::Mode> kCommands[] = {{"store", Options::Mode::Store},
                                                               {"replay", Options::Mode::Replay},
                                                               {"verify", Options::Mode::Verify},
                                                               {"runs", Options::Mode::Runs},
                                                               {"board", Options::Mode::Board}};

const Options::Mode* commandNamed(const std::string& word) {
  for (const auto& [name, mode] : kCommands) {
    if (word == name) return &mode;
  }
  return nullptr;
}

std::string commandWord(Options::Mode mode) {
  for (const auto& [name, m] : kCommands) {
    if (m == mode) return name;
  }
  return "";
}

bool isCommand(Options::Mode mode) {
  return mode == Options::Mode::Store || mode == Options::Mode::Replay || mode == Options::Mode::Verify ||
         mode == Options::Mode::Runs || mode == Options::Mode::Board;
}

const Flag kFlags[] = {
    {"--headless", "",
     [](Parse& p, const std::string& flag, const std::string&) {
       if (p.o.mode != Options::Mode::Window)
         throw UsageError(flag + " does not go with the " + commandWord(p.o.mode) + " command");
       p.o.mode = Options::Mode::Headless;
     },
     "run without window or sound; every frame is 1/60 s of game time"},
    {"--screenshot", "FILE",
     [](Parse& p, const std::string& flag, const std::string& v) {
       p.o.screenshot = nonEmptyPath(v, flag, "a file name");
     },
     "play in a window and write the last frame to FILE as a PNG"},
    {"--data-dir", "DIR",
     [](Parse& p, const std::string& flag, const std::string& v) { p.o.dataDir = nonEmptyPath(v, flag, "a folder"); },
     "keep saved progress in DIR"},
    {"--assets", "DIR",
     [](Parse& p, const std::string& flag, const std::string& v) { p.o.assets = nonEmptyPath(v, flag, "a folder"); },
     "read scenes, templates, models, music, sounds and pages from DIR"},
    {"--scene", "NAME", [](Parse& p, const std::string&, const std::string& v) { p.o.scene = v; },
     "start in scene NAME (default LumoraScene)", Needs::ScriptedRun},
    {"--seed", "N", [](Parse& p, const std::string&, const std::string& v) { p.o.seed = parseSeed(v); },
     "seed the game's randomness with N, for a repeatable run"},
    {"--seconds", "S",
     [](Parse& p, const std::string& flag, const std::string& v) { p.o.seconds = parseSeconds(v, flag); },
     "run S seconds of game time (default 60)", Needs::ScriptedRun},
    {"--input", "FILE", [](Parse& p, const std::string&, const std::string& v) { p.o.input = v; },
     "play the input script FILE", Needs::ScriptedRun},
    {"--dump-store", "", [](Parse& p, const std::string&, const std::string&) { p.o.dumpStore = true; },
     "at the end, print every saved key and value as JSON", Needs::Headless},
    {"--dump-scene", "", [](Parse& p, const std::string&, const std::string&) { p.o.dumpScene = true; },
     "at the end, print every shown object as JSON", Needs::Headless},
    {"--no-record", "", [](Parse& p, const std::string&, const std::string&) { p.o.record = false; },
     "do not record the game: no run is kept and no ghost drives"},
    {"--autopilot", "", [](Parse& p, const std::string&, const std::string&) { p.o.autopilot = true; },
     "let the car steer itself toward the road's middle"},
    {"--reaction", "S",
     [](Parse& p, const std::string& flag, const std::string& v) {
       p.o.reaction = parseSeconds(v, flag);
       p.reactionGiven = true;
     },
     "the autopilot reacts S seconds late (default 0.2)"},
    {"--frame-times", "FILE",
     [](Parse& p, const std::string& flag, const std::string& v) {
       p.o.frameTimes = nonEmptyPath(v, flag, "a file name");
     },
     "write each windowed frame's seconds to FILE, for benchmarks"},
    {"--window", "WxH",
     [](Parse& p, const std::string& flag, const std::string& v) { p.o.window = parseSize(v, flag); },
     "open the window at W x H pixels, for screenshots and benchmarks"},
    {"--board", "URL",
     [](Parse& p, const std::string& flag, const std::string& v) {
       if (std::string why = boardAddressProblem(v); !why.empty())
         throw UsageError(flag + ": " + why + ", got '" + v + "'");
       p.o.board = v;
     },
     "the online board's address (http://HOST:PORT), kept in the settings"},
    {"--help", "", [](Parse& p, const std::string&, const std::string&) { p.o.mode = Options::Mode::Help; },
     "print this text", Needs::AnyRun, "-h"},
    {"--version", "", [](Parse& p, const std::string&, const std::string&) { p.o.mode = Options::Mode::Version; },
     "print the version"},
};

const Flag* findFlag(const std::string& arg) {
  for (const Flag& f : kFlags) {
    if (arg == f.name || (f.alias && arg == f.alias)) return &f;
  }
  return nullptr;
}

/// "-h, --help" or "--seed N": how a flag is written in --help.
std::string spelling(const Flag& f) {
  std::string s = f.alias ? std::string(f.alias) + ", " + f.name : f.name;
  return *f.argument ? s + " " + f.argument : s;
}

/// `text` after `first`, broken at spaces into lines of at most `width` columns, each further line
/// after `rest`. An argument list breaks only between its arguments, never inside "[--seed N]".
std::string wrapped(const std::string& first, const std::string& text, const std::string& rest, std::size_t width,
                    bool arguments) {
  std::vector<std::string> words;
  int depth = 0;
  std::string word;
  for (char c : text) {
    if (c == ' ' && (!arguments || depth == 0)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']') --depth;
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  std::string out, line = first;
  bool empty = true;  // nothing but the indent on `line` yet
  for (const std::string& w : words) {
    if (!empty && line.size() + 1 + w.size() > width) {
      out += line + "\n";
      line = rest;
      empty = true;
    }
    line += (empty ? "" : " ") + w;
    empty = false;
  }
  return out + line + "\n";
}

/// A command's verb and its operands, once every argument is read: each verb with how many
/// words it takes, itself included, and `forms`, how --help writes them.
void checkVerb(const std::string& command, const std::vector<std::pair<std::string, std::size_t>>& verbs,
               const char* forms, const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError(command + " expects " + forms);
  for (auto& [verb, count] : verbs) {
    if (args[0] != verb) continue;
    if (args.size() != count)
      throw UsageError(command + " " + (verb + " expects ") + std::to_string(count - 1) + " operand(s)");
    return;
  }
  throw UsageError("unknown " + command + " command '" + args[0] + "'");
}

/// The flags that only go with some modes, checked once the mode is known.
void checkModes(const Parse& p) {
  const Options& o = p.o;
  if (!p.headlessFlag.empty() && o.mode != Options::Mode::Headless)
    throw UsageError(p.headlessFlag + " needs --headless");
  if (o.autopilot && isCommand(o.mode))
    throw UsageError("--autopilot does not go with the " + commandWord(o.mode) + " command");
  if (p.reactionGiven && !o.autopilot) throw UsageError("--reaction sets the autopilot's delay; it needs --autopilot");
  if (o.screenshot && o.mode != Options::Mode::Window)
    throw UsageError("--screenshot does not go with --headless or store");
  if (o.frameTimes && o.mode != Options::Mode::Window) {
    throw UsageError("--frame-times measures windowed runs; it does not go with --headless or store");
  }
  if (o.window && o.mode != Options::Mode::Window) {
    throw UsageError("--window sizes the game's window; it does not go with --headless or store");
  }
  if (!p.scriptedFlag.empty() && o.mode != Options::Mode::Headless && !o.screenshot) {
    throw UsageError(p.scriptedFlag + " needs --headless or --screenshot");
  }
}

}  // namespace

const std::string& usage() {
  static const std::string text = [] {
    constexpr std::size_t kWidth = 80, kFormIndent = 2, kDoesIndent = 6;
    const std::string program = "lumora";
    std::string s = "Usage:\n";
    for (const Form& f : kForms) {
      // A form's further lines stand under its first argument, what it does under the form.
      s += wrapped(std::string(kFormIndent, ' ') + program + " ", f.arguments,
                   std::string(kFormIndent + program.size() + 1, ' '), kWidth, true);
      if (*f.does) s += wrapped(std::string(kDoesIndent, ' '), f.does, std::string(kDoesIndent, ' '), kWidth, false);
    }
    std::size_t column = 0;
    for (const Flag& f : kFlags) column = std::max(column, spelling(f).size());
    s += "\nOptions:\n";
    for (const Flag& f : kFlags) {
      std::string left = "  " + spelling(f);
      s += wrapped(left + std::string(column + 4 - left.size(), ' '), f.help, std::string(column + 4, ' '), kWidth,
                   false);
    }
    return s + "\n" + kWhereSavesLive;
  }();
  return text;
}

Options parseOptions(const std::vector<std::string>& args) {
  Parse p;
  Options& o = p.o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (const Flag* flag = findFlag(a)) {
      std::string value;
      if (*flag->argument) {
        if (i + 1 >= args.size()) throw UsageError(a + " expects a value");
        value = args[++i];
      }
      flag->set(p, a, value);
      if (flag->needs == Needs::Headless) p.headlessFlag = a;
      if (flag->needs == Needs::ScriptedRun) p.scriptedFlag = a;
      if (o.mode == Options::Mode::Help || o.mode == Options::Mode::Version) return o;
    } else if (const Options::Mode* command = commandNamed(a); command && o.mode == Options::Mode::Window) {
      o.mode = *command;
    } else if ((o.mode == Options::Mode::Store && (a.empty() || a[0] != '-' || o.storeArgs.size() == 2)) ||
               (isCommand(o.mode) && (a.empty() || a[0] != '-'))) {
      o.storeArgs.push_back(a);  // "set KEY -1": a value may start with '-'
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option '" + a + "'");
    } else {
      throw UsageError("unexpected argument '" + a + "'");
    }
  }
  checkModes(p);
  if (o.mode == Options::Mode::Store) {
    checkVerb("store", {{"list", 1}, {"get", 2}, {"set", 3}, {"erase", 1}}, "list, get KEY, set KEY VALUE or erase",
              o.storeArgs);
  }
  if (o.mode == Options::Mode::Runs) {
    checkVerb("runs", {{"list", 1}, {"export", 3}, {"import", 2}}, "list, export ID FILE or import FILE", o.storeArgs);
  }
  if (o.mode == Options::Mode::Board) {
    checkVerb("board", {{"top", 3}, {"submit", 2}, {"status", 1}}, "top TRACK LEVEL, submit FILE or status",
              o.storeArgs);
  }
  if ((o.mode == Options::Mode::Replay || o.mode == Options::Mode::Verify) && o.storeArgs.size() != 1) {
    throw UsageError(std::string(o.mode == Options::Mode::Replay ? "replay" : "verify") + " expects one run file");
  }
  return o;
}

}  // namespace lumora
