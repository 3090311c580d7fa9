#pragma once
// The how-to over the first launch, on the object "HowToPlay": while no run has ever ended and
// it was never put away, a plate over the screen says how to play. The first press of anything
// (a key, a controller button, the pointer) puts it away for good, saved under kHowToSeenKey.
// It stands in nobody's way: that press does what it always does (Space starts a run, a click
// presses what it is on). The settings can show it again (show). Its steering line names the
// keys as they are bound.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"

namespace lumora {

/// Saved 1 once the how-to was put away.
inline constexpr const char* kHowToSeenKey = "howToSeen";

class howToPlay : public Component {
 public:
  ObjectRef panel;  ///< the how-to, shown over everything
  Ref<Text> words;  ///< what it says, its steering line as the keys are bound

  void show();
  /// Puts the how-to away, and saves that it was seen.
  void close();

  void start() override;
  void update() override;
  void languageChanged() override;
  static void describe(TypeBuilder<howToPlay>& t);

 private:
  /// Writes what it says, in the player's language.
  void say();
  bool shownThisFrame_ = false;  ///< the press that showed it is not the one that puts it away
};

}  // namespace lumora
