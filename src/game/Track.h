#pragma once
// The two tracks as types. Every component with a track-2 twin is a class template over one of
// these tags; what differs between the twins (keys, texts, thresholds) lives in a small traits
// specialisation beside the component, and a twin's partners are the same templates over the
// same tag, so a track-2 component can only ever reach track-2 partners.

#include <string>

#include "engine/scene/Registry.h"

namespace lumora {

struct Track1 {
  static constexpr int number = 1;
};
struct Track2 {
  static constexpr int number = 2;
};

/// Registers a track pair: C<Track1> under `name`, C<Track2> under `name` + "2".
template <template <class> class C>
void registerTwins(Registry& registry, const std::string& name) {
  registry.add<C<Track1>>(name);
  registry.add<C<Track2>>(name + "2");
}

}  // namespace lumora
