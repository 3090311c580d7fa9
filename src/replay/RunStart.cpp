/*
 * Takes the state a run depends on out of a world and puts it back into a freshly loaded one. Both
 * directions look up the track, the chosen car and the spawners through the same helpers, so what
 * captureStart() stores is what applyStart() compares or restores. Spawners are matched by index,
 * which makes the order from spawnersOf() part of the recorded data. A state that cannot be stored
 * or put back ends in refuse(), which throws.
 */
#include "replay/RunStart.h"

#include <cmath>

#include "core/SpeedSettings.h"
#include "effects/supraScript.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/store/SaveStore.h"
#include "game/Track.h"
#include "track/PresentSpawner.h"
#include "track/SnowmanSpawner.h"
#include "track/tonttuNearmiss.h"
#include "track/tonttuSpawner.h"

namespace lumora {

namespace {

// What differs between the three spawners: what they place, where, and by which delayed call.
struct SpawnerKind {
  RunSpawner::Kind kind;
  const char* pickup;  // the name the spawner waits on
  // Indexed by spawn point, counted from 0: point 1 of the presents is "SpawnLahja2". The size
  // doubles as the number of points applyStart() accepts.
  std::vector<const char*> operations;
};

// captureStart() tells the kinds apart by the address of these constants, so a SpawnerKind has to
// be handed on by pointer or reference, not copied.
const SpawnerKind kPresents{RunSpawner::Kind::Present, "lahja", {"SpawnLahja1", "SpawnLahja2"}};
const SpawnerKind kSnowmen{RunSpawner::Kind::Snowman, "lumiukko", {"SpawnUkko1", "SpawnUkko2", "SpawnUkko3"}};
const SpawnerKind kElves{RunSpawner::Kind::Elf, "tonttu(Clone)", {"SpawnTonttu1", "SpawnTonttu2"}};

// Keeps the order of SpawnerKind::operations, because an index found in this list later picks the
// operation there. The last cast is to a reference, so a component of another type throws
// std::bad_cast.
std::vector<const ObjectRef*> pointsOf(Component& c) {
  if (auto* p = dynamic_cast<PresentSpawner*>(&c)) return {&p->SpawnPoint1, &p->SpawnPoint2};
  if (auto* s = dynamic_cast<SnowmanSpawner*>(&c)) return {&s->SpawnPoint1, &s->SpawnPoint2, &s->SpawnPoint3};
  auto& e = dynamic_cast<tonttuSpawner&>(c);
  return {&e.SpawnPoint1, &e.SpawnPoint2};
}

template <class S>
void collect(World& world, const SpawnerKind& kind, std::vector<std::pair<Component*, const SpawnerKind*>>& out) {
  for (S* s : world.components<S>()) out.emplace_back(s, &kind);
}

// Every spawner of the scene with its kind, in the order of the scene's objects.
std::vector<std::pair<Component*, const SpawnerKind*>> spawnersOf(World& world) {
  // Presents come first, then snowmen, then elves; with another order, recorded starts that mix
  // kinds would no longer line up in applyStart().
  std::vector<std::pair<Component*, const SpawnerKind*>> all;
  collect<PresentSpawner>(world, kPresents, all);
  collect<SnowmanSpawner>(world, kSnowmen, all);
  collect<tonttuSpawner>(world, kElves, all);
  return all;
}

// The cast is unchecked: the caller must have picked S from the component's SpawnerKind.
template <class S>
auto stateOf(Component& c) {
  return static_cast<S&>(c).state();
}

GameObject& topOf(GameObject& o) {
  GameObject* top = &o;
  while (top->parent()) top = top->parent();
  return *top;
}

struct TrackOf {
  int track = 0;
  float level = 0;
};

// Tells the track by which SpeedSettingsT the "SpeedNumber" object carries; without the object or
// either component, track stays 0, which callers read as no track.
TrackOf trackOf(World& world) {
  GameObject* speed = world.find("SpeedNumber").get();
  if (!speed) return {};
  if (auto* s = speed->get<SpeedSettingsT<Track1>>()) return {1, s->vaikeustaso};
  if (auto* s = speed->get<SpeedSettingsT<Track2>>()) return {2, s->vaikeustaso};
  return {};
}

int chosenCar(World& world, int track) {
  float saved = world.store().readFloat(track == 1 ? "carSave" : "carSave2");
  return saved >= 1 && saved <= 6 && saved == std::floor(saved) ? static_cast<int>(saved) : 1;
}

void refuse(const std::string& what) { throw RunStartError(what); }

}  // namespace

std::optional<RunStart> captureStart(World& world) {
  GameObject* car = world.find("auto(Clone)").get();
  TrackOf track = trackOf(world);
  if (!car || car->destroyed() || !track.track) return std::nullopt;
  RunStart s;
  s.scene = world.sceneName();
  s.level = static_cast<int>(track.level);
  s.car = chosenCar(world, track.track);
  s.clock = world.clock();
  s.random = world.random().state();
  s.input = world.input().carry();
  s.carPosition = car->transform().position();
  s.carRotation = car->transform().rotation();
  for (GameObject* o : world.objects()) {
    if (o != car && &topOf(*o) != car) continue;
    if (auto* b = o->get<supraScript>())
      s.backfire = std::array<float, 2>{b->counters().laskuri, b->counters().laskuri2};
  }
  for (auto [c, kind] : spawnersOf(world)) {
    RunSpawner r;
    r.kind = kind->kind;
    // PresentSpawner::State serves as the common shape for the three kinds; snowmen and elves have
    // no template number, so its last member keeps its default.
    PresentSpawner::State st =
        kind == &kPresents ? stateOf<PresentSpawner>(*c)
        : kind == &kSnowmen
            ? PresentSpawner::State{stateOf<SnowmanSpawner>(*c).Spawning, stateOf<SnowmanSpawner>(*c).SpawnpointNumber}
            : PresentSpawner::State{stateOf<tonttuSpawner>(*c).Spawning, stateOf<tonttuSpawner>(*c).SpawnpointNumber};
    r.spawning = st.Spawning;
    r.point = static_cast<std::uint8_t>(st.SpawnpointNumber);
    r.present = static_cast<std::uint8_t>(st.SpawnlahjaNumber);
    // Without a delayed call due stays 0; with several, the last one listed is kept.
    for (const Scheduler::PendingCall& call : world.scheduler().delayedCalls(*c)) r.due = call.due;
    if (GameObject* pickup = world.find(kind->pickup).get()) {
      // The named object may sit inside the placed one, so position and template name are read
      // from its topmost parent.
      GameObject& top = topOf(*pickup);
      if (kind == &kElves) {
        // RunSpawner has no field for this spin, so the state is refused rather than stored
        // without it.
        for (GameObject* o : world.objects()) {
          auto* spin = o->get<tonttuNearmiss>();
          if (spin && spin->hasExploded && &topOf(*o) == &top) refuse("an elf is still spinning from a near miss");
        }
      }
      std::vector<const ObjectRef*> points = pointsOf(*c);
      // Positions must match exactly, with no tolerance; should two points coincide, the higher
      // index is kept.
      for (std::size_t i = 0; i < points.size(); ++i) {
        const GameObject* p = points[i]->get();
        if (p && p->transform().position() == top.transform().position()) r.placedAt = static_cast<std::uint8_t>(i);
      }
      if (!r.placedAt) refuse(std::string("a pickup \"") + kind->pickup + "\" stands where no spawner places one");
      if (auto* presents = dynamic_cast<PresentSpawner*>(c)) {
        // The clone's name tells the template only if the two prefabs are named differently; with
        // equal names this stores 0.
        r.placedTemplate = top.name() == presents->lahjaPrefab2.name() + "(Clone)" &&
                                   presents->lahjaPrefab2.name() != presents->lahjaPrefab.name()
                               ? 1
                               : 0;
      }
    }
    s.spawners.push_back(r);
  }
  return s;
}

void applyStart(World& world, const RunStart& s) {
  TrackOf track = trackOf(world);
  if (!track.track) refuse("the scene " + s.scene + " is no track");
  if (s.level < 1 || s.level > 4) refuse("a speed level outside 1..4");
  if (static_cast<float>(s.level) != track.level) {
    refuse("the speed level " + std::to_string(s.level) + " is not the one its saved progress chooses");
  }
  if (s.car != chosenCar(world, track.track)) refuse("car " + std::to_string(s.car) + " is not the chosen car");
  GameObject* car = world.find("auto(Clone)").get();
  if (!car) refuse("no car stands ready");
  if (!(car->transform().position() == s.carPosition) || !(car->transform().rotation() == s.carRotation)) {
    refuse("the car does not stand where its spawner puts it");
  }
  const World::Clock& c = s.clock;
  // NaN would pass both comparisons, hence the isfinite test. The next two checks are negated
  // ranges, which refuse NaN by themselves.
  if (!std::isfinite(c.now) || c.now < 0 || c.now > 1e9) refuse("a clock at no time");
  if (!(c.owed >= 0 && c.owed < 0.02 + 1e-9)) refuse("a clock owing more than a fixed step");
  if (!(s.input.horizontal >= -1 && s.input.horizontal <= 1)) refuse("an axis outside -1..1");
  supraScript* bang = nullptr;
  for (GameObject* o : world.objects()) {
    if (&topOf(*o) != car) continue;
    if (auto* b = o->get<supraScript>()) bang = b;
  }
  // The recorded counts and the car's supraScript must come together; either one alone is refused.
  if ((bang != nullptr) != s.backfire.has_value()) refuse("the car's backfire is not this car's");
  if (s.backfire) {
    auto [count, lasted] = *s.backfire;
    if (!(count >= 0 && count <= 1001 && lasted >= 0 && lasted <= 101 && count == std::floor(count) &&
          lasted == std::floor(lasted))) {
      refuse("a backfire's frame counts out of range");
    }
  }

  // The world is changed from here on, while the spawner checks are still to come: after a throw
  // it may be only partly set.
  world.setClock(c);
  if (!world.random().setState(s.random)) refuse("a random generator in a state none can be in");
  world.input().setCarry(s.input);
  if (bang && s.backfire) bang->restore({(*s.backfire)[0], (*s.backfire)[1]});

  auto spawners = spawnersOf(world);
  if (spawners.size() != s.spawners.size()) refuse("not the spawners of " + s.scene);
  for (std::size_t i = 0; i < spawners.size(); ++i) {
    auto [comp, kind] = spawners[i];
    const RunSpawner& r = s.spawners[i];
    if (r.kind != kind->kind) refuse("not the spawners of " + s.scene);
    const std::size_t points = kind->operations.size();
    if (r.point >= points || r.present > 1 || r.placedTemplate > 1 || (r.placedAt && *r.placedAt >= points)) {
      refuse("a spawner's spawn point or template out of range");
    }
    if (r.placedAt && r.spawning) refuse("a spawner placing a pickup while its last one stands");
    // With the clock at 100, a due time from 100 to 109 passes, give or take a microsecond.
    if (r.spawning && !(r.due >= c.now - 1e-6 && r.due <= c.now + kLongestSpawnWait + 1e-6)) {
      refuse("a spawner's placement due outside the next " + std::to_string(static_cast<int>(kLongestSpawnWait)) +
             " seconds");
    }
    if (world.find(kind->pickup)) refuse("a pickup stands before the run's start is put back");
    world.scheduler().forget(*comp);
    PresentSpawner::State state{r.spawning, static_cast<float>(r.point), static_cast<float>(r.present)};
    if (r.placedAt) {
      if (auto* presents = dynamic_cast<PresentSpawner*>(comp)) {
        // The template number has to be in place before the placing operation below runs.
        presents->restore({false, 0, static_cast<float>(r.placedTemplate)});
      }
      const Operation* place = comp->type().operation(kind->operations[*r.placedAt]);
      place->call(*comp, 0);
    }
    // Comes after the placement, so that the recorded state replaces the temporary one set for
    // placing.
    if (auto* p = dynamic_cast<PresentSpawner*>(comp)) p->restore(state);
    if (auto* sn = dynamic_cast<SnowmanSpawner*>(comp)) sn->restore({state.Spawning, state.SpawnpointNumber});
    if (auto* e = dynamic_cast<tonttuSpawner*>(comp)) e->restore({state.Spawning, state.SpawnpointNumber});
    // due is a time on the game clock, not a delay: with the clock at 100, a due of 103 leaves
    // three seconds to wait.
    if (r.spawning) comp->invokeAt(kind->operations[r.point], r.due);
  }
}

}  // namespace lumora
