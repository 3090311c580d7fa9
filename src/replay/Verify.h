#pragma once
// Playing a recorded run again, headless, to see whether it plays as its file claims: what
// `lumora verify`, `runs import`, `replay` and the board's verifier share. It needs the engine
// and the game's components only, never a window or sound.
//
//     std::ifstream in(file, std::ios::binary);
//     Verified v = verifyRun(in, file.string(), assets, std::cerr);
//     if (v.difference.empty()) ...;  // plays as claimed, and scores v.score

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/input/Input.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/random/Random.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "replay/RunFile.h"

namespace lumora {

/// A run that cannot be played again at all. `status` 2: the file is malformed; 1: the assets
/// are damaged or lack what the run needs.
struct VerifyError : std::runtime_error {
  VerifyError(int s, const std::string& message) : std::runtime_error(message), status(s) {}
  int status;
};

/// What playing runs again needs that is the same for every run on one assets folder: the
/// component types, and a loader that keeps every scene and template it has read and checked.
/// A caller playing run after run (the board's verifiers) keeps one, so that each file is parsed
/// once and later runs only build their world from it; each run still gets a world of its own.
/// One thread's at a time, and only while the assets do not change.
struct ReplaySetup {
  explicit ReplaySetup(const std::filesystem::path& assets, const std::function<void(Registry&)>& extraComponents = {});

  std::filesystem::path assets;
  std::unique_ptr<Registry> registry;
  SceneLoader loader;
};

/// A world made as a run file's header says, to play the run again: a fresh game with its seed,
/// start scene and saved progress, kept in memory so that nothing on disk changes. `name` names
/// the file in messages. Throws VerifyError.
struct ReplaySession {
  /// With a setup of its own, made for this run.
  ReplaySession(std::istream& in, const std::string& name, const std::filesystem::path& assetsDir, std::ostream& log,
                const std::function<void(Registry&)>& extraComponents);
  /// On a kept setup, which must outlive the session.
  ReplaySession(std::istream& in, const std::string& name, ReplaySetup& kept, std::ostream& log);

  std::unique_ptr<ReplaySetup> ownSetup;  ///< the setup made for this run alone, if any
  ReplaySetup& setup;
  RunReader reader;
  RunHeader header;
  const std::filesystem::path& assets;
  std::unique_ptr<SaveStore> store;
  Input input;
  Random random;
  BulletPhysics physics;  // outlives the world
  World world;

 private:
  ReplaySession(std::istream& in, const std::string& name, std::unique_ptr<ReplaySetup> own, ReplaySetup* kept,
                std::ostream& log);
};

/// A verification stopped by its caller (verifyRun's keepGoing said no) before the run's end.
struct VerifyStopped : VerifyError {
  explicit VerifyStopped(const std::string& message) : VerifyError(1, message) {}
};

/// Asked before each frame is played, with the frames played so far: false stops the
/// verification (VerifyStopped). A caller with a budget of time or frames says when it is spent.
using KeepGoing = std::function<bool(std::uint32_t framesPlayed)>;

struct Verified {
  std::string difference;  ///< "" when the run plays as the file says
  float score = 0;         ///< as played again
  RunEnd claimed;
};

/// Readies a session's world, which has loaded the header's start scene, to play the file's first
/// frame: for a file that begins at its run (format 2), the frames until its car stands ready,
/// then the run's start put back (VerifyError 2 for one the game could not have been in). A
/// file that begins at the game's launch needs nothing.
void readyForFirstFrame(ReplaySession& session, const std::string& name);

/// Plays the run in `in` again headless, from its first frame to its last. Throws VerifyError,
/// and VerifyStopped when `keepGoing` (if given) says to stop.
Verified verifyRun(std::istream& in, const std::string& name, const std::filesystem::path& assets, std::ostream& log,
                   const std::function<void(Registry&)>& extraComponents = {}, const KeepGoing& keepGoing = {});
/// The same on a kept setup: what it decides is what a fresh one would.
Verified verifyRun(std::istream& in, const std::string& name, ReplaySetup& setup, std::ostream& log,
                   const KeepGoing& keepGoing = {});

}  // namespace lumora
