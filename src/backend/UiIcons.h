#pragma once
// The UI's small drawn icons (a Picture's `icon`): a lock, left and right arrows, a wrapped and an
// opened present, a star. Each is drawn with Dear ImGui's shapes into the largest square that
// fits the box, centred, so icons stay crisp at every window size.

#include <string>

#include "engine/ui/UiRect.h"
#include "imgui.h"

namespace lumora {

/// Paints `icon` in `colour` into box `b`. Returns false for a name it does not know (nothing drawn).
bool paintIcon(ImDrawList& dl, const std::string& icon, const UiBox& b, ImU32 colour);

}  // namespace lumora
