/*
 * Funnels the four arrow events into two setters, which write the held flags straight onto the car
 * that pelistarttaa() looked up last.
 */
#include "core/touchControls.h"

#include "core/BasicCar.h"
#include "engine/scene/GameObject.h"

namespace lumora {

template <class Track>
void touchControlsT<Track>::pelistarttaa() {
  // The result replaces the former binding even when nothing is found, so this has to run again
  // for each new car; flags set on the former car are not carried over.
  auto_ = find("auto(Clone)");
}

template <class Track>
void touchControlsT<Track>::setRight(bool held) {
  // The component is fetched anew at each event, so an object without this track's car type is
  // passed over.
  if (auto* car = auto_.template get<BasicCarT<Track>>()) car->oikealle = held;
}

template <class Track>
void touchControlsT<Track>::setLeft(bool held) {
  if (auto* car = auto_.template get<BasicCarT<Track>>()) car->vasemmalle = held;
}

template <class Track>
void touchControlsT<Track>::oikealleDown() {
  setRight(true);
}
template <class Track>
void touchControlsT<Track>::oikealleUp() {
  setRight(false);
}
template <class Track>
void touchControlsT<Track>::vasemmalleDown() {
  setLeft(true);
}
template <class Track>
void touchControlsT<Track>::vasemmalleUp() {
  setLeft(false);
}

template <class Track>
void touchControlsT<Track>::describe(TypeBuilder<touchControlsT>& t) {
  t.operation("pelistarttaa", &touchControlsT::pelistarttaa)
      .operation("oikealleDown", &touchControlsT::oikealleDown)
      .operation("oikealleUp", &touchControlsT::oikealleUp)
      .operation("vasemmalleDown", &touchControlsT::vasemmalleDown)
      .operation("vasemmalleUp", &touchControlsT::vasemmalleUp);
}

template class touchControlsT<Track1>;
template class touchControlsT<Track2>;

}  // namespace lumora
