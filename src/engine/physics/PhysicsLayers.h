#pragma once
// Which layers of colliders meet, as the scene says. While a PhysicsLayers is shown, two
// colliders meet only when their layer pair is listed (in either order); a collider whose layer
// no shown table names meets nothing (and the world's log says so once). With no table shown,
// every layer meets every layer. Several shown tables count as one list.
//
//   {"type": "PhysicsLayers", "meets": ["car road", "car obstacle", "carSensor pickup"]}

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class PhysicsLayers : public Component {
 public:
  std::vector<std::string> meets;  ///< "layerA layerB" entries: two layer names, space between

  void onEnable() final;
  void onDisable() final;
  void onDestroy() final;
  static void describe(TypeBuilder<PhysicsLayers>& t);
};

}  // namespace lumora
