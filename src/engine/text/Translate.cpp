#include "engine/text/Translate.h"

#include <libintl.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <system_error>

// gettext's counter of loaded catalogs: raising it makes gettext forget the translations it has
// looked up, which a change of LANGUAGE alone does not (the gettext manual's way to switch).
extern "C" int _nl_msg_cat_cntr;  // NOLINT(bugprone-reserved-identifier): gettext's own name

namespace lumora {
namespace {

constexpr const char* kDomain = "lumora";

constexpr std::array<Language, 6> kLanguages = {{
    {"en", "English"},
    {"fi", "Suomi"},
    {"sv", "Svenska"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
}};

std::string environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read on the main thread
  return value ? value : "";
}

/// The languages the player's environment asks for, as gettext would read them: LANGUAGE (a
/// list) unless the locale is plain C, else the first of LC_ALL, LC_MESSAGES and LANG.
std::string systemLanguages() {
  std::string locale = environment("LC_ALL");
  if (locale.empty()) locale = environment("LC_MESSAGES");
  if (locale.empty()) locale = environment("LANG");
  if (locale.empty() || locale == "C" || locale == "POSIX") return "";
  std::string list = environment("LANGUAGE");
  return list.empty() ? locale : list;
}

std::filesystem::path localeDir_;
std::string languages_;  // what LANGUAGE was set to

/// The language code of a locale name ("fi" of "fi_FI.UTF-8@euro").
std::string codeOf(const std::string& name) { return name.substr(0, name.find_first_of("_.@")); }

}  // namespace

bool hasCatalog(const std::string& code) {
  if (code == "en") return true;
  std::error_code ec;
  return !localeDir_.empty() &&
         std::filesystem::exists(localeDir_ / code / "LC_MESSAGES" / (std::string(kDomain) + ".mo"), ec);
}

std::string languageOfSetting(float saved) {
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    if (saved == static_cast<float>(i + 1)) return kLanguages[i].code;
  }
  return "";
}

void startTranslations(const std::filesystem::path& localeDir) {
  localeDir_ = localeDir;
  bindtextdomain(kDomain, localeDir_.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* tr(const char* english) { return dgettext(kDomain, english); }

const char* trc(const char* context, const char* english) {
  // pgettext's form: the context and the text joined by EOT, as msgfmt keys a msgctxt.
  std::string key = std::string(context) + '\004' + english;
  const char* found = dgettext(kDomain, key.c_str());
  return found == key.c_str() ? english : found;
}

const char* trn(const char* one, const char* many, unsigned long n) { return dngettext(kDomain, one, many, n); }

std::string fillIn(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  std::size_t at = 0;
  while (at < pattern.size()) {
    std::size_t open = pattern.find('{', at);
    std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(pattern.substr(at, open - at));
    std::string_view name = pattern.substr(open + 1, close - open - 1);
    const auto* value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    out.append(value != values.end() ? value->second : pattern.substr(open, close - open + 1));
    at = close + 1;
  }
  out.append(pattern.substr(std::min(at, pattern.size())));
  return out;
}

std::span<const Language> languages() { return kLanguages; }

void useLanguage(const std::string& code) {
  if (localeDir_.empty()) return;
  languages_ = code.empty() ? systemLanguages() : code;
  // "en" has no catalog, so the English source shows; an empty LANGUAGE would let the locale speak.
  if (languages_.empty()) languages_ = "en";
  // LC_MESSAGES is set to C.UTF-8, which every glibc has, and the language is given through
  // LANGUAGE alone: the player's locale need not be installed for its catalog to be used.
  setenv("LANGUAGE", languages_.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): set on the main thread
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  ++_nl_msg_cat_cntr;
}

std::string languageNow() {
  std::string_view list = languages_;
  while (!list.empty()) {
    std::size_t colon = list.find(':');
    std::string code = codeOf(std::string(list.substr(0, colon)));
    if (hasCatalog(code)) return code;
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return "en";
}

}  // namespace lumora
