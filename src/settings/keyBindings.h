#pragma once
// The settings' Controls panel, run from the object "KeyBindings": what each key and controller button
// does in play, and the way to change it. Pressing a binding's button listens for the next key
// (or controller button) and binds it, saved at once under its own key (Bindings::savedKey); one
// already in use, or kept for the menus, is refused with a message and the panel listens on;
// Escape or B gives up and keeps the binding. One button puts every binding back to the
// defaults. The window reads the saved bindings every frame, so a change holds from the next.

#include <vector>

#include "engine/input/Bindings.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"

namespace lumora {

class keyBindings : public Component {
 public:
  ObjectRef panel;               ///< the Controls panel, in the settings screen
  std::vector<ObjectRef> cells;  ///< buttons, three an action in Action order: key 1, key 2, controller
  Ref<Text> message;             ///< what the last press did, or how to change a binding

  void open();
  void close();
  /// Listens for a new key or button for cell `cell` (0 .. 3 × actionCount − 1).
  void listen(float cell);
  void resetDefaults();

  void start() override;
  void languageChanged() override;
  void update() override;
  void onDestroy() override;
  static void describe(TypeBuilder<keyBindings>& t);

  /// The bindings as saved now.
  Bindings saved() const;

 private:
  void showAll();
  void stopListening(const std::string& said);

  int listening_ = -1;  ///< the cell listening for a key, -1 none
};

}  // namespace lumora
