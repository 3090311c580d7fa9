#include "program/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/BasicCar.h"
#include "engine/input/Input.h"
#include "engine/road/Road.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

namespace {

/// The radius the car turns at full lock: its speed over its turn rate, the same at every
/// speed multiplier since both scale with it.
float fullLockRadius(GameObject& car) {
  auto radius = [](float speed, float turnSpeed) {
    float radiansPerSecond = turnSpeed * 0.25f * std::numbers::pi_v<float> / 180;
    return radiansPerSecond > 0 ? speed / radiansPerSecond : 10.0f;
  };
  if (auto* c = car.get<BasicCar>()) return radius(c->speed, c->turnSpeed);
  if (auto* c = car.get<BasicCar2>()) return radius(c->speed, c->turnSpeed);
  return 10;
}

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

}  // namespace

void Autopilot::steer(World& world, double now) {
  Input& input = world.input();
  ObjectRef car = world.find("auto(Clone)");
  const Road* road = world.find("rata(Clone)").get<Road>();
  if (!car || car != car_) seen_.clear();
  car_ = car;
  if (!car || !road || road->path().empty()) {
    input.setAxisTarget("Horizontal", 0);
    return;
  }
  const Transform& t = car->transform();
  // A glance is due once lookEvery has passed since the last (a hair early counts, so that
  // glances every 0.1 s do not drift onto every seventh frame of 1/60 s).
  if (seen_.empty() || now - seen_.back().time >= habits_.lookEvery - 1e-6)
    seen_.push_back({now, flat(t.position()), flat(t.forward()).normalized()});
  // What the driver has taken in by now: the newest sight at least `reaction` old, and the one
  // before it (for the speed). Sights are in time order, so older ones can go.
  const double cutoff = now - habits_.reaction;
  while (seen_.size() > 2 && seen_[2].time <= cutoff) seen_.pop_front();
  std::size_t known = 0;
  while (known + 1 < seen_.size() && seen_[known + 1].time <= cutoff) ++known;
  if (seen_[known].time > cutoff) return;  // not yet seen long enough: hands as they were
  const Seen& s = seen_[known];
  float speed = 0;
  if (known > 0) {
    const Seen& before = seen_[known - 1];
    speed = (s.position - before.position).length() / static_cast<float>(std::max(s.time - before.time, 1e-6));
  }

  const RoadPath& path = road->path();
  // The road's frame is its object's: bring the sight into it.
  const Transform& rt = road->transform();
  Vec3 position = rt.inverseTransformPoint(s.position), heading = flat(rt.rotation().inverse() * s.heading);
  RoadPath::Nearest near = path.nearest(position);
  float ahead = std::max(kMinLookAhead, kLookAheadSeconds * speed);
  Vec3 aim = flat(path.at(near.distance + ahead).position - position);
  float reach = aim.length();
  if (reach < 1e-4f) return;
  float sideways = dot(aim, RoadPath::rightOf(heading)), along = dot(aim, heading);
  float angle = std::atan2(sideways, along);
  // Pure pursuit: the arc through the aim point, as a share of the car's sharpest turn.
  float curvature = 2 * std::sin(angle) / reach;
  float share = std::clamp(curvature * fullLockRadius(*car), -1.0f, 1.0f);
  if (habits_.keysOnly) share = share > kKeyThreshold ? 1.0f : share < -kKeyThreshold ? -1.0f : 0.0f;
  input.setAxisTarget("Horizontal", share);
}

}  // namespace lumora
