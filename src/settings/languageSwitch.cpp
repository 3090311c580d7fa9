#include "settings/languageSwitch.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/Widgets.h"

namespace lumora {
namespace {

/// The saved values a click steps through: 0 (the system's), then each language with a catalog.
std::vector<float> choices() {
  std::vector<float> out{0};
  const auto all = languages();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (hasCatalog(all[i].code)) out.push_back(static_cast<float>(i + 1));
  }
  return out;
}

std::string nameOf(const std::string& code) {
  for (const Language& l : languages()) {
    if (code == l.code) return l.name;
  }
  return code;
}

}  // namespace

void languageSwitch::onEnable() { showChoice(); }

void languageSwitch::vaihda() {
  const float saved = world().store().readFloat(kLanguageKey);
  const std::vector<float> all = choices();
  std::size_t next = 0;  // a value no choice has starts again from the system's
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == saved) next = (i + 1) % all.size();
  }
  world().store().writeFloat(kLanguageKey, all[next]);
  useLanguage(languageOfSetting(all[next]));
  for (GameObject* o : world().objects()) {
    for (const auto& c : o->components()) c->languageChanged();
  }
}

void languageSwitch::languageChanged() { showChoice(); }

void languageSwitch::showChoice() {
  Text* label = gameObject().get<Text>();
  if (!label) return;
  const std::string chosen = languageOfSetting(world().store().readFloat(kLanguageKey));
  // TRANSLATORS: the settings' language button; {language} is the language's own name
  // ("Suomi"), after "(system)" when it is the one the desktop asks for.
  const std::string language =
      chosen.empty() ? fillIn(tr("{language} (system)"), {{"language", nameOf(languageNow())}}) : nameOf(chosen);
  label->text = fillIn(tr("Language: {language}"), {{"language", language}});
}

void languageSwitch::describe(TypeBuilder<languageSwitch>& t) { t.operation("vaihda", &languageSwitch::vaihda); }

}  // namespace lumora
