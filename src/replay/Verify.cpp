/*
 * Rebuilds a game from a run file's header, plays the file's frames in it and reports the first
 * difference together with the replayed and the claimed result. A ReplaySession holds the world
 * and what it refers to, play() drives it through RunPlayer, and the two verifyRun() overloads
 * differ in whether the setup is made for this run or kept by the caller. File and asset errors
 * met on the way are turned into VerifyError, whose status tells which of the two is at fault.
 */
#include "replay/Verify.h"

#include "engine/scene/DataFile.h"
#include "game/Components.h"
#include "replay/RunPlayer.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

// Lets the session read its header in the initializer list and still report a malformed one as a
// VerifyError that names the file.
RunHeader headerOf(RunReader& reader, const std::string& name) {
  try {
    return reader.header();
  } catch (const RunFileError& e) {
    throw VerifyError{2, name + ": " + e.what()};
  }
}

std::unique_ptr<SaveStore> storeOf(const RunHeader& h) {
  auto s = SaveStore::inMemory();
  for (const auto& [key, value] : h.store) s->writeFloat(key, value);
  return s;
}

// The extra components are registered after the game's own; an empty function is skipped.
std::unique_ptr<Registry> registryWith(const std::function<void(Registry&)>& extraComponents) {
  auto r = std::make_unique<Registry>();
  registerAllComponents(*r);
  if (extraComponents) extraComponents(*r);
  return r;
}

}  // namespace

ReplaySetup::ReplaySetup(const fs::path& assetsDir, const std::function<void(Registry&)>& extraComponents)
    : assets(assetsDir), registry(registryWith(extraComponents)), loader(*registry, assets) {
  loader.keepScenes();
}

ReplaySession::ReplaySession(std::istream& in, const std::string& name, const fs::path& assetsDir, std::ostream& log,
                             const std::function<void(Registry&)>& extraComponents)
    : ReplaySession(in, name, std::make_unique<ReplaySetup>(assetsDir, extraComponents), nullptr, log) {}

ReplaySession::ReplaySession(std::istream& in, const std::string& name, ReplaySetup& kept, std::ostream& log)
    : ReplaySession(in, name, nullptr, &kept, log) {}

// One of `own` and `kept` must be non-null, as `setup` refers to whichever is given. Members are
// initialized in the order they are declared: the header is read before the store and random
// generator made from it, and the world comes last because it takes references to the others.
ReplaySession::ReplaySession(std::istream& in, const std::string& name, std::unique_ptr<ReplaySetup> own,
                             ReplaySetup* kept, std::ostream& log)
    : ownSetup(std::move(own)),
      setup(kept ? *kept : *ownSetup),
      reader(in),
      header(headerOf(reader, name)),
      assets(setup.assets),
      store(storeOf(header)),
      random(header.seed),
      world({*setup.registry, setup.loader, *store, input, random, log}) {
  world.setPhysics(&physics);
  if (!fs::is_regular_file(assetFile(assets, "scenes", header.startScene))) {
    throw VerifyError{1, name + ": begins in the scene " + header.startScene + ", which these assets do not have"};
  }
}

void readyForFirstFrame(ReplaySession& session, const std::string& name) {
  if (!session.header.start) return;
  // The car spawner places the chosen car a second after the scene starts: three seconds is plenty.
  for (int i = 0; i < 180 && !session.world.find("auto(Clone)"); ++i) session.world.frame(1.0 / 60);
  if (!session.world.find("auto(Clone)")) {
    throw VerifyError{2, name + ": its car (car " + std::to_string(session.header.start->car) +
                             ") never stands ready on " + session.header.startScene +
                             ": it is locked, or not of that track"};
  }
  session.world.frame(1.0 / 60);  // the car's first frame, in which it starts
  try {
    applyStart(session.world, *session.header.start);
  } catch (const RunStartError& e) {
    throw VerifyError{2, name + ": the run's start is none the game can be in: " + std::string(e.what())};
  }
}

namespace {

Verified play(ReplaySession& r, const std::string& name, const KeepGoing& keepGoing) {
  try {
    r.world.loadSceneNow(r.header.startScene);
    readyForFirstFrame(r, name);
    // Made only now because its constructor registers it as the world's observer: the frames
    // played to ready the car must not be compared with the file.
    RunPlayer player(r.world, r.reader, true);
    double dt = 0;
    while (player.next(dt)) {
      // next() has already counted the frame about to be played, so one is taken off: before the
      // first frame this passes 0.
      if (keepGoing && !keepGoing(player.framesReadied() - 1)) {
        throw VerifyStopped(name + ": verification stopped after " + std::to_string(player.framesReadied() - 1) +
                            " frames");
      }
      r.world.frame(dt);
    }
    Verified v;
    // Has to come before claimed(), as finish() is what reads the end record.
    v.difference = player.finish();
    v.score = player.score();
    v.claimed = player.claimed();
    return v;
  } catch (const RunFileError& e) {
    throw VerifyError{2, name + ": " + e.what()};
  } catch (const LoadError& e) {
    throw VerifyError{1, e.what()};
  }
}

}  // namespace

Verified verifyRun(std::istream& in, const std::string& name, const fs::path& assets, std::ostream& log,
                   const std::function<void(Registry&)>& extraComponents, const KeepGoing& keepGoing) {
  ReplaySession r(in, name, assets, log, extraComponents);
  return play(r, name, keepGoing);
}

Verified verifyRun(std::istream& in, const std::string& name, ReplaySetup& setup, std::ostream& log,
                   const KeepGoing& keepGoing) {
  ReplaySession r(in, name, setup, log);
  try {
    return play(r, name, keepGoing);
  } catch (const VerifyError& e) {
    // A refusal is not kept for the next run: a fresh setup would read the files again.
    if (e.status == 1) setup.loader.forgetRefused();
    // VerifyStopped has status 1 as well and also comes through here; the bare throw keeps its
    // type for the caller.
    throw;
  }
}

}  // namespace lumora
