/*
 * Turns the command line's words into one Options value, or throws UsageError with a message for
 * the user. A single pass from left to right fills the fields and sets the mode. Rules that tie
 * several options together wait until the pass is over, because options may come in any order.
 * Words after "store" gather in storeArgs and are checked last against a table of commands.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>

namespace lumora {

// The 0.2 quoted for --reaction is typed in by hand and equals Autopilot::kDefaultReaction; change
// the two together.
const char* const kUsage =
    "Usage:\n"
    "  lumora [--data-dir DIR] [--assets DIR]          play in a window\n"
    "  lumora --headless [--data-dir DIR] [--assets DIR] [--scene NAME] [--seed N]\n"
    "         [--seconds S] [--input FILE] [--dump-store] [--dump-scene]\n"
    "                                                  run without window or sound\n"
    "  lumora --screenshot FILE [--seconds S] [--input FILE] [--scene NAME] [--seed N]\n"
    "         [--data-dir DIR] [--assets DIR]\n"
    "                                                  play S seconds in a window, save the last frame (PNG)\n"
    "  lumora [--headless | --screenshot FILE] ... --autopilot [--reaction S]\n"
    "                                                  the car steers itself toward the road's middle,\n"
    "                                                  reacting S seconds late (default 0.2); for demos and tuning\n"
    "  lumora [--screenshot FILE ...] --frame-times FILE\n"
    "                                                  for benchmarks: in a window, write the time the first\n"
    "                                                  frame was shown, then each frame's seconds (bench/README.md)\n"
    "  lumora store list|get KEY|set KEY VALUE|erase [--data-dir DIR]\n"
    "                                                  read or edit the saved progress\n"
    "  lumora --help | --version\n"
    "\n"
    "Saved progress lives in $XDG_DATA_HOME/lumora (default ~/.local/share/lumora).\n";

namespace {

// Requiring `end` to reach the end of the text refuses "12x", where from_chars stops at the x.
// Empty text, a sign and a number too large for 64 bits come back as an error in `ec`.
std::uint64_t parseSeed(const std::string& s) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) throw UsageError("--seed expects a whole number >= 0, got '" + s + "'");
  return v;
}

// from_chars also reads "inf" and "nan" as doubles, hence the isfinite test. Exponents are
// accepted: "1e3" gives 1000 seconds.
double parseSeconds(const std::string& s, const std::string& flag) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0) {
    throw UsageError(flag + " expects a number of seconds >= 0, got '" + s + "'");
  }
  return v;
}

}  // namespace

// Expects the arguments without the program's name. The order of the branches matters: named
// options are tested before the store command's words, and the two error branches come last.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  bool reactionGiven = false;
  // The flag's spelling is kept beside the bool so that the check after the loop can name it; if
  // several were given, the last one is named.
  bool headlessOnly = false;  // an option that only makes sense with --headless was given
  std::string headlessFlag;
  bool scripted = false;      // an option for a scripted run (--headless or --screenshot) was given
  std::string scriptedFlag;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop's next step passes over it. `a` still refers to the
    // flag, which is why callers can use it in messages afterwards. The value is taken as it
    // stands, even if it starts with '-'.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " expects a value");
      return args[++i];
    };
    auto onlyHeadless = [&] {
      headlessOnly = true;
      headlessFlag = a;
    };
    auto onlyScripted = [&] {
      scripted = true;
      scriptedFlag = a;
    };
    // Returns at once: what follows is not read and the checks after the loop are skipped. An
    // error in an earlier argument has already thrown by then.
    if (a == "--help" || a == "-h") {
      o.mode = Options::Mode::Help;
      return o;
    } else if (a == "--version") {
      o.mode = Options::Mode::Version;
      return o;
    } else if (a == "--headless") {
      // Catches "store --headless". In the other order the word "store" finds the mode no longer
      // Window and ends as an unexpected argument.
      if (o.mode == Options::Mode::Store) throw UsageError("--headless does not go with the store command");
      o.mode = Options::Mode::Headless;
    } else if (a == "--data-dir") {
      o.dataDir = value();
      if (o.dataDir->empty()) throw UsageError("--data-dir expects a folder");
    } else if (a == "--assets") {
      o.assets = value();
      if (o.assets->empty()) throw UsageError("--assets expects a folder");
    } else if (a == "--scene") {
      o.scene = value();
      onlyScripted();
    } else if (a == "--seed") {
      // No flag is noted here, so --seed passes the checks below in a plain window run too.
      o.seed = parseSeed(value());
    } else if (a == "--seconds") {
      o.seconds = parseSeconds(value(), a);
      onlyScripted();
    } else if (a == "--input") {
      o.input = value();
      onlyScripted();
    } else if (a == "--screenshot") {
      o.screenshot = value();
      if (o.screenshot->empty()) throw UsageError("--screenshot expects a file name");
    } else if (a == "--frame-times") {
      o.frameTimes = value();
      if (o.frameTimes->empty()) throw UsageError("--frame-times expects a file name");
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--reaction") {
      o.reaction = parseSeconds(value(), a);
      reactionGiven = true;
    } else if (a == "--dump-store") {
      o.dumpStore = true;
      onlyHeadless();
    } else if (a == "--dump-scene") {
      o.dumpScene = true;
      onlyHeadless();
    } else if (a == "store" && o.mode == Options::Mode::Window && o.storeArgs.empty()) {
      // Only the first "store" switches the mode. A later one falls to the next branch as an
      // operand, so "store get store" reads the key "store".
      o.mode = Options::Mode::Store;
    } else if (o.mode == Options::Mode::Store && (a.empty() || a[0] != '-' || o.storeArgs.size() == 2)) {
      // With "set KEY -1", storeArgs already holds "set" and KEY when "-1" arrives, so its size is
      // 2 and the dash is let through. Earlier, a word with a dash is reported as an unknown
      // option.
      o.storeArgs.push_back(a);  // "set KEY -1": a value may start with '-'
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option '" + a + "'");
    } else {
      throw UsageError("unexpected argument '" + a + "'");
    }
  }
  // Tested here and not in the loop, since --headless may follow the option that needs it.
  if (headlessOnly && o.mode != Options::Mode::Headless) throw UsageError(headlessFlag + " needs --headless");
  if (o.autopilot && o.mode == Options::Mode::Store) throw UsageError("--autopilot does not go with the store command");
  if (reactionGiven && !o.autopilot) throw UsageError("--reaction sets the autopilot's delay; it needs --autopilot");
  if (o.screenshot && o.mode != Options::Mode::Window) throw UsageError("--screenshot does not go with --headless or store");
  if (o.frameTimes && o.mode != Options::Mode::Window) {
    throw UsageError("--frame-times measures windowed runs; it does not go with --headless or store");
  }
  // --screenshot together with --headless or store has already been refused above, so a screenshot
  // here means a window run.
  if (scripted && o.mode != Options::Mode::Headless && !o.screenshot) {
    throw UsageError(scriptedFlag + " needs --headless or --screenshot");
  }
  if (o.mode == Options::Mode::Store) {
    // The counts include the command itself: "set KEY VALUE" is 3 words, and the message subtracts
    // one to speak of 2 operands.
    static const std::vector<std::pair<std::string, std::size_t>> verbs{{"list", 1}, {"get", 2}, {"set", 3}, {"erase", 1}};
    if (o.storeArgs.empty()) throw UsageError("store expects list, get KEY, set KEY VALUE or erase");
    bool known = false;
    for (auto& [verb, count] : verbs) {
      if (o.storeArgs[0] != verb) continue;
      known = true;
      if (o.storeArgs.size() != count) {
        throw UsageError("store " + verb + " expects " + std::to_string(count - 1) + " operand(s)");
      }
    }
    if (!known) throw UsageError("unknown store command '" + o.storeArgs[0] + "'");
  }
  return o;
}

}  // namespace lumora
