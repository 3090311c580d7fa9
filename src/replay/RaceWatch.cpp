/*
 * Finds where a run starts and ends by comparing the track's playing flag, after a fixed step,
 * with the running_ left by the step before. The scene, level and look of the car are taken at the
 * start and the points at the end. A run that starts and ends between two calls goes unnoticed.
 */
#include "replay/RaceWatch.h"

#include <algorithm>
#include <cmath>

#include "core/SpeedSettings.h"
#include "engine/render/Model.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "game/Track.h"
#include "progress/Score.h"

namespace lumora {

namespace {

struct Race {
  bool playing = false;
  int level = 1;
  float points = 0;
};

template <class Track>
std::optional<Race> raceOn(World& world) {
  auto* level = world.find("SpeedNumber").get<SpeedSettingsT<Track>>();
  auto* score = world.find("Score").get<ScoreT<Track>>();
  if (!level || !score) return std::nullopt;
  // lround has no defined result for NaN or infinity, so these read as level 1; 2.5 rounds to 3
  // and 9 is clamped to 4.
  int l = static_cast<int>(std::lround(std::isfinite(level->vaikeustaso) ? level->vaikeustaso : 1));
  return Race{level->playing, std::clamp(l, 1, 4), score->pisteet};
}

std::optional<Race> raceOf(World& world) {
  if (auto race = raceOn<Track1>(world)) return race;
  return raceOn<Track2>(world);
}

RunPlacement placementOf(const GameObject& o) { return {o.transform().position(), o.transform().rotation()}; }

// Every model of the car, placed relative to the car.
std::vector<RunCarPart> lookOf(const GameObject& car) {
  std::vector<RunCarPart> parts;
  // Undoing the car's rotation leaves each part's offset the same whichever way the car faces.
  const Quat back = car.transform().rotation().inverse();
  const Vec3 origin = car.transform().position();
  std::vector<const GameObject*> todo{&car};
  while (!todo.empty()) {
    const GameObject* o = todo.back();
    todo.pop_back();
    if (const Model* m = o->get<Model>(); m && o->shown() && isPlainAssetName(m->model)) {
      parts.push_back({m->model,
                       m->color,
                       {back * (o->transform().position() - origin), back * o->transform().rotation()},
                       o->transform().lossyScale()});
    }
    for (ObjectId id : o->children()) {
      if (const GameObject* child = car.world().get(id)) todo.push_back(child);
    }
  }
  return parts;
}

}  // namespace

bool RaceWatch::playing(World& world) {
  std::optional<Race> race = raceOf(world);
  return race && race->playing;
}

RaceWatch::Step RaceWatch::afterFixedStep(World& world) {
  Step step;
  std::optional<Race> race = raceOf(world);
  GameObject* car = world.find("auto(Clone)").get();
  if (!race) {
    // Leaving the track's scene mid-run drops the run without an Ended event.
    running_ = false;
    return step;
  }
  // With no car yet, Began waits for a later step that has one.
  if (race->playing && !running_ && car) {
    running_ = true;
    step.event = Event::Began;
    scene_ = world.sceneName();
    level_ = race->level;
    car_ = lookOf(*car);
  } else if (!race->playing && running_) {
    running_ = false;
    step.event = Event::Ended;
    score_ = race->points;
  } else if (!running_) {
    return step;
  }
  // The steps of Began and Ended reach this too, so both carry a placement.
  if (car) step.car = placementOf(*car);
  return step;
}

}  // namespace lumora
