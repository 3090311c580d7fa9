#include "settings/SettingsMenu.h"

namespace lumora {

template <class Track>
void SettingsMenuT<Track>::describe(TypeBuilder<SettingsMenuT>& t) {
  t.field("isHigh", &SettingsMenuT::isHigh);
}

template class SettingsMenuT<Track1>;
template class SettingsMenuT<Track2>;

}  // namespace lumora
