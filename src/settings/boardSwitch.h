#pragma once
// The settings' switch for the online board, on its button "BoardSwitch": off until the player
// turns it on, which opens the panel asking for a name (typed, or the suggested one kept) and
// the board's address; "OK" (or Return, or a controller's A, keeping the suggested name) opts in,
// "Cancel" leaves it off. Turned on, a click turns
// it off again, and with it all traffic with the board. The button's label says which.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"

namespace lumora {

class boardSwitch : public Component {
 public:
  ObjectRef optInPanel;         ///< the panel asking for the name and the address
  Ref<TextField> nameField;     ///< the name, 1 to 20 characters
  Ref<TextField> addressField;  ///< the board's address, "http://HOST:PORT"
  Ref<Text> messageText;        ///< what is wrong with them, or ""

  /// Opens the panel when the board is off, turns it off when it is on.
  void vaihda();
  /// Opts in with the panel's name and address.
  void liity();
  /// Closes the panel, leaving the board off.
  void peru();

  void start() override;
  void languageChanged() override { showChoice(); }
  void update() override;
  static void describe(TypeBuilder<boardSwitch>& t);

 private:
  void showChoice();
};

}  // namespace lumora
