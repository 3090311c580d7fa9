/*
 * Each update reads the shop's selected car, finds that car's button and copies the button's
 * layout to the badge, so no state is kept between calls.
 */
#include "hud/shopMarker.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/UiRect.h"
#include "garage/ShopMenu.h"

namespace lumora {

template <class Track>
void shopMarkerT<Track>::update() {
  GameObject* badge = marker.get();
  auto* badgeRect = badge ? badge->get<UiRect>() : nullptr;
  const auto* shop = gameObject().template get<ShopMenuT<Track>>();
  if (!badgeRect || !shop) return;
  // A selection that names no car (only a damaged save holds one) marks nothing.
  const GameObject* chosen = nullptr;
  for (std::size_t car = 0; car < carButtons.size(); ++car) {
    // Cars count from 1 and the list from 0: selectedCar 3 picks carButtons[2].
    if (shop->selectedCar == static_cast<float>(car + 1)) chosen = carButtons[car].get();
  }
  const auto* at = chosen ? chosen->get<UiRect>() : nullptr;
  badgeRect->opacity = at ? 1.0f : 0.0f;
  if (!at) return;
  badgeRect->anchor = at->anchor;
  badgeRect->offset = at->offset + offset;
}

template <class Track>
void shopMarkerT<Track>::describe(TypeBuilder<shopMarkerT>& t) {
  t.field("marker", &shopMarkerT::marker)
      .field("carButtons", &shopMarkerT::carButtons)
      .field("offset", &shopMarkerT::offset);
}

// The template's bodies live in this .cpp, so another track type needs its own line here to link.
template class shopMarkerT<Track1>;
template class shopMarkerT<Track2>;

}  // namespace lumora
