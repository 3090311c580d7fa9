#pragma once
// The game's texts in the player's language, through gettext (catalogs under po/, compiled into
// LOCALE_DIR/LANG/LC_MESSAGES/lumora.mo). English is the source: a text a catalog lacks shows as
// written. The functions' names are xgettext's keywords (po/CMakeLists.txt): a text is put in
// the template by being written as the first argument of one of them, as a literal.
//
// Only LC_MESSAGES follows the player; LC_NUMERIC stays "C", so every file the game writes keeps
// its numbers as they are in any language.

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lumora {

/// `english` in the player's language.
const char* tr(const char* english);
/// The same, for a text whose English alone could be read two ways: `context` tells which.
const char* trc(const char* context, const char* english);
/// `one` or `many` in the player's language, as that language counts `n`.
const char* trn(const char* one, const char* many, unsigned long n);
/// Puts `english` in the template without translating it: for tables of texts that tr() turns
/// into the player's language where they are shown.
constexpr const char* trMark(const char* english) { return english; }
/// trMark with the context trc() is to be given where the text is shown.
constexpr const char* trcMark(const char* /*context*/, const char* english) { return english; }

/// `pattern` with each "{name}" replaced by its value; a name with no value stays as it is. The
/// patterns are translated, so a language may put the values in another order.
std::string fillIn(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);

/// A language the game can be played in: its gettext code ("fi") and its own name ("Suomi").
struct Language {
  const char* code;
  const char* name;
};
/// Every language in the order the settings offer them. The saved setting is a place in this
/// list, so a new language goes at its end.
std::span<const Language> languages();

/// The saved choice of language: 0 follows the system, N the Nth of languages().
constexpr const char* kLanguageKey = "languageSave";
/// The code the saved choice `saved` names; "" (the system's) for 0 or anything else.
std::string languageOfSetting(float saved);

/// From now on the catalogs are read from `localeDir`. Until this is called, as in headless
/// runs, tests and the command line, every text stays in English whatever the environment says.
void startTranslations(const std::filesystem::path& localeDir);
/// Follows the player's language: `code` when it is not empty, else LANGUAGE, LC_ALL,
/// LC_MESSAGES and LANG as gettext reads them. Texts asked for from then on are in it.
void useLanguage(const std::string& code);
/// The language code of the texts now ("en" when none of the catalogs is used).
std::string languageNow();
/// Whether `localeDir` holds a catalog for `code` (English needs none).
bool hasCatalog(const std::string& code);

}  // namespace lumora
