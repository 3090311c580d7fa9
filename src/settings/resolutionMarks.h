#pragma once
// Marks the size the game has now in the settings' resolution panel: the button of the window's
// size (or "Full screen", in full screen) says "(now)" after its own words. On the panel itself,
// so it looks only while the panel is open; the sizes come from the display every frame.

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class resolutionMarks : public Component {
 public:
  std::vector<ObjectRef> buttons;  ///< the size buttons, each labelled "W x H", and then the full-screen one
  std::string mark = " (now)";     ///< what the current one gets after its words

  void update() override;
  static void describe(TypeBuilder<resolutionMarks>& t);

 private:
  std::vector<std::string> words_;  ///< each button's own words, as the scene gave them
};

}  // namespace lumora
