#include "program/Cli.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/Window.h"
#include "engine/files/WholeFile.h"
#include "engine/input/Input.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/random/Random.h"
#include "engine/scene/DataFile.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/ScriptedFrames.h"
#include "engine/scene/World.h"
#include "engine/store/DataDir.h"
#include "engine/store/SaveStore.h"
#include "engine/store/StoreError.h"
#include "engine/text/Translate.h"
#include "engine/ui/NumberText.h"
#include "game/Components.h"
#include "online/BoardClient.h"
#include "online/BoardLink.h"
#include "program/Autopilot.h"
#include "program/EndSignals.h"
#include "program/Options.h"
#include "program/Output.h"
#include "program/ScriptPlayer.h"
#include "program/Windowed.h"
#include "replay/KeptRuns.h"
#include "replay/Recorder.h"
#include "replay/RunFile.h"
#include "replay/RunPlayer.h"
#include "replay/Verify.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

/// A failure after the options were understood; `status` is the exit status to end with.
struct Failure {
  int status;
  std::string message;
};

/// Prints `text` on standard output at once, so that output the system does not take (a full
/// disk, /dev/full) is this command's failure, with why, instead of a success.
void print(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text << std::flush;
  if (out) return;
  int why = errno;
  throw Failure{1, "cannot write to standard output" + (why ? " (" + std::string(std::strerror(why)) + ")" : "")};
}

// ---- Where things live --------------------------------------------------------------------

/// The folder the running program is in, with every symlink on the way resolved (so a link in
/// ~/bin to an installed game still leads to its data); empty when the system does not say.
fs::path executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

/// Where the game looks for its assets when --assets is not given, in order: the data folder
/// installed beside the program (../share/lumora, wherever the prefix was moved), then the
/// configured install folder. A build tree has the same ../share/lumora beside its programs, a
/// link to the source tree's assets/, so no path of the machine it was built on is compiled in.
std::vector<fs::path> defaultAssetFolders() {
  std::vector<fs::path> folders;
  fs::path exe = executableDir();
  if (!exe.empty()) folders.push_back((exe.parent_path() / "share" / "lumora").lexically_normal());
  folders.emplace_back(LUMORA_INSTALL_ASSETS);
  return folders;
}

/// --assets, else the first default folder that holds the game's scenes.
fs::path assetsDir(const Options& o) {
  if (o.assets) {
    if (!fs::is_directory(*o.assets / "scenes")) {
      throw Failure{2, "--assets " + o.assets->string() + ": not an assets folder (it has no scenes/ folder)"};
    }
    return *o.assets;
  }
  std::string tried;
  for (const fs::path& candidate : defaultAssetFolders()) {
    if (fs::is_directory(candidate / "scenes")) return candidate;
    tried += (tried.empty() ? "" : ", ") + candidate.string();
  }
  throw Failure{
      1, "cannot find the game's assets (looked for a scenes/ folder in " + tried + "); name them with --assets DIR"};
}

/// Where the catalogs of the game's languages are: ../share/locale beside the program (the build
/// tree's po/ compiles them there too), else the configured install folder.
fs::path localeDir() {
  fs::path exe = executableDir();
  fs::path beside = (exe.parent_path() / "share" / "locale").lexically_normal();
  std::error_code ec;
  if (!exe.empty() && fs::is_directory(beside, ec)) return beside;
  return LUMORA_INSTALL_LOCALE;
}

/// A game in a window speaks the player's language: the one saved in the settings, else the
/// environment's. Headless runs and the other commands stay in English.
void speakThePlayersLanguage(const SaveStore& store) {
  startTranslations(localeDir());
  useLanguage(languageOfSetting(store.readFloat(kLanguageKey)));
}

fs::path dataDir(const Options& o) {
  if (o.dataDir) return *o.dataDir;
  fs::path d = defaultDataDir();
  if (d.empty()) throw Failure{1, "cannot tell where to keep saved progress (HOME is not set); use --data-dir DIR"};
  return d;
}

/// The assets folder of a game run, which must hold the scene --scene names: naming a scene
/// that is not there is bad usage, while anything wrong inside a scene, template or model is
/// the game's own data being damaged, which the loader reports later as a runtime failure.
fs::path assetsWithStartScene(const Options& o) {
  if (!isPlainAssetName(o.scene)) throw Failure{2, "--scene \"" + o.scene + "\": is not a scene name"};
  fs::path assets = assetsDir(o);
  fs::path file = assetFile(assets, "scenes", o.scene);
  if (!fs::is_regular_file(file)) throw Failure{2, "--scene " + o.scene + ": no such scene (" + file.string() + ")"};
  return assets;
}

/// How long a store command waits for another holder of the data folder, such as another store
/// command a script started at the same time; a game never waits.
constexpr std::chrono::seconds kStoreCommandPatience{5};

DataDirLock lockDataDir(const fs::path& dir, std::chrono::milliseconds patience = {}) {
  auto lock = DataDirLock::tryAcquire(dir, patience);
  if (!lock) {
    std::string holder = DataDirLock::holder(dir);
    throw Failure{1, "another Lumora" + (holder.empty() ? "" : ", " + holder + ",") + " is already running on " +
                         dir.string() + "; close it first (two games on one save would lose each other's progress)"};
  }
  return std::move(*lock);
}

/// The saved progress of a game, with the lock that keeps a second game off it while this one runs.
struct Saves {
  std::optional<DataDirLock> lock;  // none when the game cannot save
  std::unique_ptr<SaveStore> store;
};

/// A game that cannot save (a read-only data directory, or one that cannot be made) still plays,
/// from the progress it can read, and says once that nothing it wins will be kept; progress it
/// cannot read whole ends it with StoreError.
Saves openSaves(const fs::path& dir, std::ostream& err) {
  Saves saves;
  try {
    saves.lock = lockDataDir(dir);
    saves.store = SaveStore::open(dir, err);
  } catch (const StoreError& e) {
    saves.lock.reset();
    saves.store = SaveStore::unsaved(dir);  // throws when the progress there cannot be read whole
    err << "lumora: cannot save progress (" << e.what()
        << "); playing on, but what is won now is lost when the game ends\n";
  }
  return saves;
}

/// The exit status of a game or store command that has done its work: 1 when changes it made
/// cannot be saved (the store has said why, and how many), else 0. A game that could not save
/// from the start has said so then, and ends with 0.
int endStatus(SaveStore& store) { return store.saveBeforeExit() > 0 ? 1 : 0; }

// ---- Modes --------------------------------------------------------------------------------

std::vector<ScriptAction> readScript(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw Failure{2, "--input " + file.string() + ": cannot be read"};
  try {
    return parseInputScript(in, file.string());
  } catch (const InputScriptError& e) {
    throw Failure{2, e.what()};
  }
}

/// How long a run from the board may take to check before it counts as not playing as it claims.
constexpr std::chrono::seconds kLongestCheck{120};

/// Checks a run from the board as `lumora runs import` does, in a program of its own
/// (`lumora verify FILE`): a hostile file can cost that program, never the game. "" when it
/// plays as it claims, else why not.
std::string verifyInOwnProgram(const fs::path& file, const fs::path& assets) {
  std::error_code ec;
  std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  if (ec) return "the game cannot find its own program to check it";
  std::vector<std::string> args{exe, "verify", file.string(), "--assets", assets.string()};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return "the game cannot check it (" + std::string(std::strerror(rc)) + ")";
  auto until = std::chrono::steady_clock::now() + kLongestCheck;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return "checking it took too long";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return "it does not play as it claims";
  return "it is not a run this game can play";
}

/// Everything a run of the game needs, made in the order the headless and windowed runs share.
struct Session {
  enum class Kind { Headless, Windowed };

  Session(const Options& o, std::ostream& err, const std::function<void(Registry&)>& extraComponents, Kind kind)
      : script(o.input ? readScript(*o.input) : std::vector<ScriptAction>{}),
        assets(assetsWithStartScene(o)),
        data(dataDirOf(o, kind)),
        saves(openSaves(data, err)),
        registry(registered(extraComponents)),
        loader(*registry, assets),
        seed(o.seed ? *o.seed : std::random_device{}()),
        random(seed),
        world({*registry, loader, *saves.store, input, random, err}),
        player(std::move(script), err),
        kept(data) {
    world.setPhysics(&physics);
    // Only a game that saves keeps its runs, and erasing the progress erases them too, with
    // everything the board link keeps: the key is forgotten.
    if (!saves.lock) return;
    board = std::make_unique<BoardLink>(
        data, kept.folder() / "raced", [assets = assets](const fs::path& f) { return verifyInOwnProgram(f, assets); },
        o.board);
    world.setBoard(board.get());
    kept.setKeptHook([link = board.get()](const fs::path& file, const KeptRuns::Run& run) {
      link->handKeptRun(file, run.scene, run.level, run.score);
    });
    saves.store->setEraseAllHook([this] {
      kept.eraseAll();
      board->eraseAll();
    });
    recorder = std::make_unique<Recorder>(
        world, RunHeader{thisBuild(), seed, o.scene, saves.store->entries(), std::nullopt}, kept, err);
  }

  ~Session() {
    kept.waitForKeeps();  // the last run kept reaches the board link before it goes
    kept.setKeptHook({});
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A window needs a display: without one the game ends before it touches the saves.
  static fs::path dataDirOf(const Options& o, Kind kind) {
    if (kind == Kind::Windowed) {
      try {
        Window::checkDisplay();
      } catch (const WindowError& e) {
        throw Failure{1, e.what()};
      }
    }
    return dataDir(o);
  }

  static std::unique_ptr<Registry> registered(const std::function<void(Registry&)>& extraComponents) {
    auto r = std::make_unique<Registry>();
    registerAllComponents(*r);
    if (extraComponents) extraComponents(*r);
    return r;
  }

  std::vector<ScriptAction> script;
  fs::path assets;
  fs::path data;
  Saves saves;
  std::unique_ptr<Registry> registry;
  SceneLoader loader;
  Input input;
  std::uint64_t seed;
  Random random;
  BulletPhysics physics;  // outlives the world
  World world;
  ScriptPlayer player;
  KeptRuns kept;
  std::unique_ptr<BoardLink> board;    // none when the game cannot save
  std::unique_ptr<Recorder> recorder;  // none when the game cannot save
};

// ---- Recorded runs ------------------------------------------------------------------------

/// What a run file may weigh: hours of play, far below what would trouble the machine.
constexpr std::uintmax_t kLargestRunFile = 256u << 20;

/// A run file named on the command line: a plain file of at most kLargestRunFile bytes, or
/// exit status 2 (a pipe would hold the command up, a device would never end).
fs::path runFileArgument(const std::string& name) {
  std::error_code ec;
  fs::path file(name);
  if (!fs::is_regular_file(file, ec)) throw Failure{2, file.string() + ": is not a run file (no such plain file)"};
  if (fs::file_size(file, ec) > kLargestRunFile) {
    throw Failure{2, file.string() + ": is larger than any run file (" + std::to_string(kLargestRunFile) + " bytes)"};
  }
  return file;
}

/// Plays the run in `in` again headless, as verifyRun does, with its failures this command's.
Verified verifyRunOf(const Options& o, std::istream& in, const std::string& name, std::ostream& log,
                     const std::function<void(Registry&)>& extraComponents) {
  try {
    return verifyRun(in, name, assetsDir(o), log, extraComponents);
  } catch (const VerifyError& e) {
    throw Failure{e.status, e.what()};
  }
}

/// What verify, replay and import say of a run that plays otherwise than its file claims.
std::string playsOtherwise(const fs::path& file, const std::string& difference) {
  return "lumora: " + file.string() + " does not play as it claims: " + difference;
}

int runVerify(const Options& o, std::ostream& out, std::ostream& err,
              const std::function<void(Registry&)>& extraComponents) {
  fs::path file = runFileArgument(o.storeArgs[0]);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure{2, file.string() + ": cannot be read"};
  Verified v = verifyRunOf(o, in, file.string(), err, extraComponents);
  print(out, floatText(v.score) + "\n");
  if (v.difference.empty()) return 0;
  err << playsOtherwise(file, v.difference) << "\n";
  return 1;
}

int runReplay(const Options& o, std::ostream& err, const std::function<void(Registry&)>& extraComponents) {
  EndSignals signals;
  fs::path file = runFileArgument(o.storeArgs[0]);
  try {
    Window::checkDisplay();
  } catch (const WindowError& e) {
    throw Failure{1, e.what()};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure{2, file.string() + ": cannot be read"};
  // Read through once first: the replay shows the run from its start, and a malformed file is
  // refused before a window opens.
  RunEnd end;
  try {
    end = readRunEnd(in);
  } catch (const RunFileError& e) {
    throw Failure{2, file.string() + ": " + e.what()};
  }
  in.clear();
  in.seekg(0);
  std::optional<ReplaySession> session;
  try {
    session.emplace(in, file.string(), assetsDir(o), err, extraComponents);
  } catch (const VerifyError& e) {
    throw Failure{e.status, e.what()};
  }
  ReplaySession& r = *session;
  // A replay's progress is the recorded player's: the language is this desktop's.
  startTranslations(localeDir());
  useLanguage("");
  ScriptPlayer noScript({}, err);
  try {
    RunPlayer player(r.world, r.reader, false);
    // The banner names the run: its track, speed level and points.
    const std::string track = end.scene == "LumoraScene2"  ? tr("The City")
                              : end.scene == "LumoraScene" ? tr("Countryside")
                                                           : end.scene;
    // TRANSLATORS: the replay banner's run: {track} is "Countryside" or "The City".
    const std::string title =
        fillIn(tr("{track}, speed {level}, score {points}"),
               {{"track", track}, {"level", std::to_string(end.level)}, {"points", numberText(end.score)}});
    WindowedRun run{r.world, noScript,     r.assets, r.header.startScene, std::nullopt, 0,    err, std::nullopt,
                    nullptr, std::nullopt, &player,  end.firstFrame,      end.frames,   title};
    run.prepare = [&] { readyForFirstFrame(r, file.string()); };
    runWindowed(run);
    // Played to its end, the replay ends as verify does; a window closed before that is only closed.
    if (!player.allPlayed()) return EndSignals::status(0);
    if (std::string difference = player.finish(); !difference.empty()) {
      err << playsOtherwise(file, difference) << "\n";
      return 1;
    }
  } catch (const RunFileError& e) {
    throw Failure{2, file.string() + ": " + e.what()};
  } catch (const VerifyError& e) {
    throw Failure{e.status, e.what()};
  } catch (const LoadError& e) {
    throw Failure{1, e.what()};
  } catch (const WindowError& e) {
    throw Failure{1, e.what()};
  }
  return 0;
}

/// A kept run's id as the command line gives it: a plain name, never a path.
std::string runId(const std::string& id) {
  if (!isPlainAssetName(id)) throw Failure{2, "runs: \"" + printable(id) + "\" is not a run id (see lumora runs list)"};
  return id;
}

std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw Failure{2, file.string() + ": cannot be read"};
  return bytes.str();
}

int runRuns(const Options& o, std::ostream& out, std::ostream& err,
            const std::function<void(Registry&)>& extraComponents) {
  const std::string& verb = o.storeArgs[0];
  fs::path data = dataDir(o);
  KeptRuns kept(data);
  if (verb == "list") {
    nlohmann::json list = nlohmann::json::array();
    for (const KeptRuns::Run& run : kept.list([&](const fs::path&f, const std::string&why) {
           err << "lumora: " << f.string() << ": " << why << "; left out\n";
         })) {
      list.push_back({{"id", run.id}, {"scene", run.scene}, {"level", run.level}, {"score", floatJson(run.score)}});
    }
    print(out, list.dump(2) + "\n");
    return 0;
  }
  if (verb == "export") {
    fs::path from = kept.fileOf(runId(o.storeArgs[1]));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec)))
      throw Failure{1, "runs export: no run " + o.storeArgs[1] + " is kept in " + data.string()};
    std::string bytes;
    try {
      RunFileIn in(from);
      std::ostringstream whole;
      whole << in.stream().rdbuf();
      bytes = whole.str();
    } catch (const RunFileError& e) {
      throw Failure{1, "runs export: " + from.string() + ": " + e.what()};
    }
    fs::path to(o.storeArgs[2]);
    // Whole or not at all: a full disk must not leave half a run under the name, or cost the
    // file that stood there.
    // Never through a link: one planted at FILE must not let the run overwrite what it points to.
    if (std::string why = writeFileWhole(to, bytes, Links::Refuse); !why.empty()) {
      throw Failure{1, "runs export: " + to.string() + ": cannot be written (" + why + ")"};
    }
    return 0;
  }
  // import: the file is read once, and what is verified is what is kept.
  fs::path file = runFileArgument(o.storeArgs[1]);
  std::string bytes = readWhole(file);
  std::istringstream in(bytes);
  Verified v = verifyRunOf(o, in, file.string(), err, extraComponents);
  if (!v.difference.empty()) {
    err << playsOtherwise(file, v.difference) << "; not imported\n";
    return 1;
  }
  DataDirLock lock = lockDataDir(data, kStoreCommandPatience);
  const std::string id = KeptRuns::idOf(v.claimed.scene, v.claimed.level);
  if (std::optional<float> best = kept.bestScore(v.claimed.scene, v.claimed.level); best && !(v.score > *best)) {
    err << "lumora: " << file.string() << " scores " << floatText(v.score) << ", which does not beat the "
        << floatText(*best) << " of the run kept as " << id << "; not imported\n";
    return 1;
  }
  try {
    auto copy = [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); };
    if (!kept.keep(v.claimed.scene, v.claimed.level, v.score, bytes.size(), copy)) {
      throw Failure{1, "too little room on the disk of " + data.string() + " to keep " + file.string()};
    }
  } catch (const std::runtime_error& e) {
    throw Failure{1, e.what()};
  }
  print(out, id + "\n");
  return 0;
}

// ---- The online board ----------------------------------------------------------------------

/// "1st", "2nd", "3rd", "11th", "12th", "22nd".
std::string ordinalText(int n) {
  int tens = n % 100, ones = n % 10;
  const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                       : ones == 1                ? "st"
                       : ones == 2                ? "nd"
                       : ones == 3                ? "rd"
                                                  : "th";
  return std::to_string(n) + suffix;
}

/// The board's address for a board command: --board, else the one kept in the settings.
std::string boardAddress(const Options& o, const BoardSettings& s) {
  std::string address = o.board ? *o.board : s.address;
  if (address.empty()) throw Failure{2, "board: no board's address is set; give one with --board URL"};
  return address;
}

std::string boardPageText(const nlohmann::json& page, const std::string& title) {
  std::ostringstream text;
  int players = page.value("players", 0);
  text << title << " (" << players << (players == 1 ? " player" : " players") << ")\n";
  const nlohmann::json top = page.contains("top") && page["top"].is_array() ? page["top"] : nlohmann::json::array();
  if (top.empty()) text << "  no runs yet\n";
  for (const nlohmann::json& e : top) {
    if (!e.is_object()) continue;
    std::string name = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "";
    float score = e.contains("score") && e["score"].is_number() ? e["score"].get<float>() : 0;
    std::string run = e.contains("run") && e["run"].is_string() ? e["run"].get<std::string>() : "";
    text << "  " << std::setw(4) << std::right << ordinalText(e.value("rank", 0)) << "  " << printable(name)
         << std::string(name.size() < 20 ? 21 - name.size() : 1, ' ') << std::setw(9) << floatText(score) << "  "
         << printable(run.substr(0, 12)) << "\n";
  }
  return text.str();
}

int runBoard(const Options& o, std::ostream& out, std::ostream& err) {
  const std::string& verb = o.storeArgs[0];
  BoardFiles files(dataDir(o));
  BoardSettings s = files.settings();
  if (verb == "top") {
    std::string track = o.storeArgs[1];
    if (sceneOfBoardTrack(track).empty())
      throw Failure{2, "board top: the track is countryside or city, got '" + printable(track) + "'"};
    const std::string& l = o.storeArgs[2];
    if (l.size() != 1 || l[0] < '1' || l[0] > '4')
      throw Failure{2, "board top: the level is 1 to 4, got '" + printable(l) + "'"};
    int level = l[0] - '0';
    BoardClient client(boardAddress(o, s));
    std::optional<std::string> key = s.on ? files.key() : std::nullopt;
    std::string text;
    for (auto [period, title] : {std::pair{"week", "This week"}, std::pair{"all", "All time"}}) {
      BoardClient::Answer a = client.board(track, level, period, 10, key);
      if (!a.reached()) throw Failure{1, "board top: " + a.error};
      nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
      if (a.status != 200 || !j.is_object())
        throw Failure{1, "board top: " + (a.error.empty() ? "the board's answer is not a page" : a.error)};
      std::string heading = title;
      heading += ", ";
      heading += track;
      heading += ", speed ";
      heading += l;
      text += boardPageText(j, heading);
    }
    print(out, text);
    return 0;
  }
  if (verb == "submit") {
    if (!s.on) throw Failure{1, "board submit: the online board is off; turn it on in the game's settings first"};
    std::optional<std::string> key = files.key();
    if (!key) throw Failure{1, "board submit: no board key is kept; turn the online board on in the game's settings"};
    fs::path file = runFileArgument(o.storeArgs[1]);
    std::string bytes = readWhole(file);
    RunEnd end;
    try {
      std::istringstream in(bytes);
      end = readRunEnd(in);
    } catch (const RunFileError& e) {
      throw Failure{2, file.string() + ": " + e.what()};
    }
    BoardClient::Answer a = BoardClient(boardAddress(o, s)).submit(bytes, *key, s.name);
    if (!a.reached()) throw Failure{1, "board submit: " + a.error};
    if (a.status != 200 && a.status != 202)
      throw Failure{1, "board submit: the board refused " + file.string() + ": " + a.error};
    std::string id = files.handRun(bytes, end.scene, end.level, end.score);
    for (BoardRunRecord& r : files.runs()) {
      if (r.id == id && r.status == BoardRunRecord::Status::Waiting) {
        r.status = BoardRunRecord::Status::Sent;
        files.update(r);
      }
    }
    nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
    std::string status = j.is_object() ? j.value("status", "waiting") : "waiting";
    print(out, id + " " + printable(status) + "\n");
    return 0;
  }
  // status
  std::ostringstream text;
  text << "Online board: " << (s.on ? "on" : "off") << "\n";
  text << "Name: " << (s.name.empty() ? "(none)" : printable(s.name)) << "\n";
  std::string address = o.board ? *o.board : s.address;
  text << "Address: " << (address.empty() ? "(none)" : address) << "\n";
  text << "Key: " << (files.key() ? "kept (shown nowhere)" : "none") << "\n";
  if (!address.empty()) {
    BoardClient::Answer a = BoardClient(address, std::chrono::seconds(3)).health();
    text << "Board: "
         << (a.status == 200 ? "answers"
             : a.reached()   ? "answers " + std::to_string(a.status)
                             : a.error)
         << "\n";
  }
  for (const BoardRunRecord& r : files.runs()) {
    text << r.id.substr(0, 12) << "  " << printable(r.scene) << " speed " << r.level << ", " << floatText(r.score)
         << ": ";
    switch (r.status) {
      case BoardRunRecord::Status::Waiting:
        text << "waiting to be sent";
        break;
      case BoardRunRecord::Status::Sent:
        text << "sent, waiting for the board to check it";
        break;
      case BoardRunRecord::Status::Verified:
        text << ordinalText(r.weekRank) << " of " << r.weekPlayers << " this week, " << ordinalText(r.allRank) << " of "
             << r.allPlayers << " of all time";
        break;
      case BoardRunRecord::Status::Refused:
        text << "refused (" << printable(r.reason) << ")";
        break;
    }
    text << "\n";
  }
  print(out, text.str());
  (void)err;
  return 0;
}

int runHeadless(const Options& o, std::ostream& out, std::ostream& err,
                const std::function<void(Registry&)>& extraComponents) {
  EndSignals signals;
  Session s(o, err, extraComponents, Session::Kind::Headless);
  World& world = s.world;
  std::optional<Autopilot> autopilot;
  if (o.autopilot) autopilot.emplace(o.reaction);
  try {
    world.loadSceneNow(o.scene);
    playScriptedFrames(world, o.seconds, [&](double start, bool) {
      if (EndSignals::received() || !s.player.applyDue(world, start)) return false;
      if (autopilot) autopilot->steer(world, start);
      return true;
    });
  } catch (const LoadError& e) {
    throw Failure{1, e.what()};
  }
  if (o.dumpStore) print(out, storeJson(s.saves.store->entries()).dump(2) + "\n");
  if (o.dumpScene) print(out, sceneJson(world).dump(2) + "\n");
  return EndSignals::status(endStatus(*s.saves.store));
}

int runWindow(const Options& o, std::ostream& err, const std::function<void(Registry&)>& extraComponents) {
  EndSignals signals;
  Session s(o, err, extraComponents, Session::Kind::Windowed);
  speakThePlayersLanguage(*s.saves.store);
  if (!o.screenshot) s.world.application().setLinks(Application::Links::Open);
  std::optional<Autopilot> autopilot;
  if (o.autopilot) autopilot.emplace(o.reaction);
  try {
    runWindowed({s.world, s.player, s.assets, o.scene, o.screenshot, o.seconds, err, o.frameTimes,
                 autopilot ? &*autopilot : nullptr, o.window});
  } catch (const LoadError& e) {
    throw Failure{1, e.what()};
  } catch (const WindowError& e) {
    throw Failure{1, e.what()};
  }
  return EndSignals::status(endStatus(*s.saves.store));
}

int runStore(const Options& o, std::ostream& out, std::ostream& err) {
  const std::string& verb = o.storeArgs[0];
  // A bad key or value is bad usage: refused before anything is opened. Keys are text, as
  // everything that lists them (JSON) needs.
  if ((verb == "set" || verb == "get") && !isUtf8(o.storeArgs[1])) {
    throw Failure{2, "store " + verb + ": the key \"" + printable(o.storeArgs[1]) + "\" is not UTF-8 text"};
  }
  if (verb == "set" && o.storeArgs[1].empty()) throw Failure{2, "store set: a key cannot be empty"};
  if (verb == "set" &&
      std::ranges::any_of(o.storeArgs[1], [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    throw Failure{2, "store set: the key \"" + printable(o.storeArgs[1]) + "\" holds control characters"};
  }
  std::optional<float> value = verb == "set" ? parseFloatText(o.storeArgs[2]) : std::nullopt;
  if (verb == "set" && !value) throw Failure{2, "store set: '" + o.storeArgs[2] + "' is not a number"};
  fs::path data = dataDir(o);
  const bool onlyReads = verb == "list" || verb == "get";
  std::optional<DataDirLock> lock;
  std::unique_ptr<SaveStore> store;
  if (onlyReads) {
    // A read takes no lock, so it reads while a game runs: the database's log lets readers in,
    // and a store opened this way never writes, nor sets a damaged file aside.
    store = SaveStore::unsaved(data);
  } else {
    lock = lockDataDir(data, kStoreCommandPatience);
    store = SaveStore::open(data, err, SaveStore::Purpose::ToSave);
  }
  if (verb == "list") {
    print(out, storeJson(store->entries()).dump(2) + "\n");
  } else if (verb == "get") {
    print(out, floatText(store->readFloat(o.storeArgs[1])) + "\n");
  } else if (verb == "set") {
    store->writeFloat(o.storeArgs[1], *value);
  } else if (verb == "erase") {
    KeptRuns kept(data);
    store->setEraseAllHook([&kept, &data] {  // the kept runs and the board's key go with the progress
      kept.eraseAll();
      BoardFiles(data).eraseAll();
    });
    store->eraseAll();
  }
  return endStatus(*store);
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::function<void(Registry&)>& extraComponents) {
  try {
    Options o = parseOptions(args);
    switch (o.mode) {
      case Options::Mode::Help:
        print(out, usage());
        return 0;
      case Options::Mode::Version:
        print(out, "lumora " LUMORA_VERSION "\n");
        return 0;
      case Options::Mode::Store:
        return runStore(o, out, err);
      case Options::Mode::Verify:
        return runVerify(o, out, err, extraComponents);
      case Options::Mode::Replay:
        return runReplay(o, err, extraComponents);
      case Options::Mode::Runs:
        return runRuns(o, out, err, extraComponents);
      case Options::Mode::Board:
        return runBoard(o, out, err);
      case Options::Mode::Headless:
        return runHeadless(o, out, err, extraComponents);
      case Options::Mode::Window:
        return runWindow(o, err, extraComponents);
    }
  } catch (const UsageError& e) {
    err << "lumora: " << e.what() << "\n(see lumora --help)\n";
    return 2;
  } catch (const Failure& f) {
    err << "lumora: " << f.message << "\n";
    return f.status;
  } catch (const StoreError& e) {
    err << "lumora: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << "lumora: runtime failure: " << e.what() << "\n";
    return 1;
  }
  return 1;
}

}  // namespace lumora
