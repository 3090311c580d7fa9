#include "replay/Ghost.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <utility>

#include "engine/render/Model.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace lumora {

void Ghost::start(World& world, std::vector<RunPlacement> path, const std::vector<RunCarPart>& car, std::uint32_t every,
                  std::size_t fromStep) {
  stop(world);
  if (path.empty()) return;
  GameObject& root = world.createUnlistedObject("ghost");
  for (const RunCarPart& part : car) {
    // A kept run put in runs/ by hand may name a model these assets lack, which the window could
    // not draw: that part is left out of the ghost.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(world.loader().assetsDir() / "models" / (part.model + ".json"), ec)) continue;
    GameObject& o = world.createUnlistedObject("ghost part", &root);
    o.transform().localPosition = part.local.position;
    o.transform().localRotation = part.local.rotation;
    o.transform().localScale = part.scale;
    Model& m = o.add<Model>();
    m.model = part.model;
    m.color = part.color;
    m.opacity = kOpacity;
    m.whiten = kWhiten;
    m.glow = kGlow;
    m.outline = kOutline;
  }
  root_ = &root;
  path_ = std::move(path);
  every_ = std::max<std::uint32_t>(every, 1);
  next_ = fromStep;
  step(world);
}

void Ghost::step(World& world) {
  GameObject* root = root_.get();
  if (!root) return stop(world);
  const std::size_t at = next_ / every_, past = next_ % every_;
  if (at >= path_.size() || (past && at + 1 >= path_.size())) return stop(world);
  RunPlacement p = path_[at];
  if (past) {  // between two kept placements
    const RunPlacement& to = path_[at + 1];
    const float f = static_cast<float>(past) / static_cast<float>(every_);
    p.position = p.position + (to.position - p.position) * f;
    p.rotation = nlerp(p.rotation, to.rotation, f);
  }
  root->transform().setPosition(p.position);
  root->transform().setRotation(p.rotation);
  ++next_;
}

void Ghost::stop(World& world) {
  if (GameObject* root = root_.get()) world.destroy(*root);
  root_ = {};
  path_.clear();
}

// The run is the file's last frames, so only the placements a run can hold are kept as they come,
// the oldest dropped: a long game before the run costs no memory.
GhostRun readGhostRun(std::istream& in) {
  RunReader reader(in);
  reader.header();
  RunFrame frame;
  std::uint32_t index = 0;
  std::deque<std::pair<std::uint32_t, RunPlacement>> last;  // a placement and its frame
  bool dropped = false;
  while (reader.nextFrame(frame)) {
    for (const RunPlacement& p : frame.placements) {
      last.emplace_back(index, p);
      if (last.size() > RunLimits::kMostRunSteps) {
        last.pop_front();
        dropped = true;
      }
    }
    ++index;
  }
  RunEnd end = reader.end();
  if (dropped && !last.empty() && last.front().first >= end.firstFrame) {
    throw RunFileError("a run of more than " + std::to_string(RunLimits::kMostRunSteps) + " fixed steps");
  }
  GhostRun run;
  for (const auto& [f, p] : last) {
    if (f >= end.firstFrame) run.path.push_back(p);
  }
  run.car = end.car;
  run.every = reader.placementEvery();
  return run;
}

}  // namespace lumora
