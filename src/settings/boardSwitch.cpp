/*
 * A click on the switch enters through vaihda, which opts out at once or fills and shows the
 * panel; from there liity or peru closes it, and update gives liity a second way in by key.
 * Whether the board is on is kept in the board's settings and not here, so showChoice reads them
 * again after a change.
 */
#include "settings/boardSwitch.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/text/Translate.h"

namespace lumora {

void boardSwitch::start() {
  setShown(optInPanel, false);
  showChoice();
}

void boardSwitch::update() {
  // Return, or a controller's A (which presses Space: a keyboard's Space types into the name).
  const Input& input = world().input();
  // Tests that the panel is shown first, so Return and Space do nothing here while it is closed.
  if (GameObject* panel = optInPanel.get();
      panel && panel->shown() && (input.keyDown(Key::Return) || input.keyDown(Key::Space))) {
    liity();
  }
}

void boardSwitch::vaihda() {
  OnlineBoard& board = world().board();
  if (board.settings().on) {
    board.optOut();
    showChoice();
    return;
  }
  OnlineBoard::Settings s = board.settings();
  if (TextField* name = nameField.get()) {
    // A saved name is offered again; with none saved the field starts with the suggested one, so
    // the player can accept without typing.
    name->value = s.name.empty() ? board.suggestedName() : s.name;
    name->focus();
  }
  if (TextField* address = addressField.get()) address->value = s.address;
  setText(messageText, "");
  setShown(optInPanel, true);
}

void boardSwitch::liity() {
  const TextField* name = nameField.get();
  const TextField* address = addressField.get();
  std::string why = world().board().optIn(name ? name->value : "", address ? address->value : "");
  setText(messageText, tr(why.c_str()));
  // An empty answer from optIn means success. Otherwise the panel stays open with the reason shown
  // and the typed text kept for another try.
  if (!why.empty()) return;
  setShown(optInPanel, false);
  showChoice();
}

void boardSwitch::peru() {
  setShown(optInPanel, false);
  showChoice();
}

void boardSwitch::showChoice() {
  if (Text* label = gameObject().get<Text>())
    label->text = world().board().settings().on ? tr("Online board on") : tr("Online board off");
}

void boardSwitch::describe(TypeBuilder<boardSwitch>& t) {
  t.field("optInPanel", &boardSwitch::optInPanel)
      .field("nameField", &boardSwitch::nameField)
      .field("addressField", &boardSwitch::addressField)
      .field("messageText", &boardSwitch::messageText)
      .operation("vaihda", &boardSwitch::vaihda)
      .operation("liity", &boardSwitch::liity)
      .operation("peru", &boardSwitch::peru);
}

}  // namespace lumora
