#include "replay/Ghost.h"

#include "platform/render/Model.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace lumora {

void Ghost::start(World& world, std::vector<RunPlacement> path, const std::vector<RunCarPart>& car) {
  stop(world);
  if (path.empty()) return;
  GameObject& root = world.createUnlistedObject("ghost");
  for (const RunCarPart& part : car) {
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
  next_ = 0;
  step(world);
}

void Ghost::step(World& world) {
  GameObject* root = root_.get();
  if (!root) return stop(world);
  if (next_ >= path_.size()) return stop(world);
  root->transform().setPosition(path_[next_].position);
  root->transform().setRotation(path_[next_].rotation);
  ++next_;
}

void Ghost::stop(World& world) {
  if (GameObject* root = root_.get()) world.destroy(*root);
  root_ = {};
  path_.clear();
}

GhostRun readGhostRun(std::istream& in) {
  RunReader reader(in);
  reader.header();
  GhostRun run;
  RunFrame frame;
  std::uint32_t index = 0;
  std::vector<RunPlacement> all;
  std::vector<std::uint32_t> frameOf;  // the frame of each placement in `all`
  while (reader.nextFrame(frame)) {
    for (const RunPlacement& p : frame.placements) {
      all.push_back(p);
      frameOf.push_back(index);
    }
    ++index;
  }
  RunEnd end = reader.end();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (frameOf[i] >= end.firstFrame) run.path.push_back(all[i]);
  }
  run.car = end.car;
  return run;
}

}  // namespace lumora
