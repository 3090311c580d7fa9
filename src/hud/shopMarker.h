#pragma once
// Marks the car in use in the shop: a badge laid out over the selected car's button, moved there
// whenever the selection changes. On the object "Shop", beside the shop it reads. Track 1:
// shopMarker; track 2: shopMarker2.

#include <vector>

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class shopMarkerT : public Component {
 public:
  ObjectRef marker;                   ///< the badge, laid out (a UiRect) in the shop screen
  std::vector<ObjectRef> carButtons;  ///< the buttons of cars 1 to 6, in order
  Vec3 offset{0, -95, 0};             ///< the badge's place from the button's centre, reference pixels

  void update() override;
  static void describe(TypeBuilder<shopMarkerT>& t);
};

using shopMarker = shopMarkerT<Track1>;
using shopMarker2 = shopMarkerT<Track2>;

}  // namespace lumora
