#pragma once
// A component that writes down every callback it gets, as "FRAME:OBJECT.callback", into a log
// shared by all spies of a test, and can run a test's code in its per-frame or fixed step.

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace lumora::test {

class Spy : public Component {
 public:
  static inline std::vector<std::string>* log = nullptr;  ///< where spies write; null: nowhere
  std::function<void(Spy&)> onUpdate;                     ///< test code run at the end of update()
  std::function<void(Spy&)> onFixed;                      ///< test code run at the end of fixedUpdate()
  float value = 0;                                        ///< set by the operation "set" and the scene file
  int calls = 0;                                          ///< times the operation "ping" ran

  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void fixedUpdate() override {
    note("fixed");
    if (onFixed) onFixed(*this);
  }
  void update() override {
    note("update");
    if (onUpdate) onUpdate(*this);
  }
  void onTriggerEnter(Collider& other) override { note("trigger " + other.gameObject().name()); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void ping() {
    ++calls;
    note("ping");
  }
  void set(float v) { value = v; }

  void note(const std::string& what) {
    if (log) log->push_back(std::to_string(world().time().frameCount) + ":" + gameObject().name() + "." + what);
  }
  static void describe(TypeBuilder<Spy>& t) {
    t.field("value", &Spy::value).operation("ping", &Spy::ping).operation("set", &Spy::set);
  }
};

/// Registers the spy (and anything else a test passes) in a TestWorld.
inline void registerSpy(Registry& r) { r.add<Spy>("Spy"); }

}  // namespace lumora::test
