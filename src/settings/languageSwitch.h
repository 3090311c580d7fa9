#pragma once
// The settings' choice of language, on its button "LanguageSwitch": each click moves to the next
// of the system's language, English and every language the game has a catalog of, saves the
// choice (kLanguageKey) and applies it at once: every component is told (languageChanged), so the
// labels it wrote say it again in the new language. The program applies the saved choice before
// the first scene loads; this only changes it.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class languageSwitch : public Component {
 public:
  void vaihda();

  void onEnable() override;  // says the choice as the settings open, before their first frame
  void languageChanged() override;
  static void describe(TypeBuilder<languageSwitch>& t);

 private:
  void showChoice();
};

}  // namespace lumora
