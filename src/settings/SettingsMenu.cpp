#include "settings/SettingsMenu.h"

#include <algorithm>
#include <cmath>

#include "core/SpeedSettings.h"
#include "effects/fadeInOut.h"
#include "engine/application/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Parts.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "garage/ShopMenu.h"
#include "settings/MusicScript.h"

namespace lumora {
namespace {

// Saved keys, shared by both tracks so the settings carry over between them.
constexpr const char* kGraphicsKey = "isHighSave";
constexpr const char* kMusicKey = "musaSetti";
constexpr const char* kVolumeKey = "volyymiSave";
// The music's and the effects' own volumes under the master, decibels; missing reads as 0, full.
constexpr const char* kMusicVolumeKey = "musicVolumeSave";
constexpr const char* kEffectsVolumeKey = "effectsVolumeSave";

constexpr const char* kMusicObject = "MusicMaster(Clone)";
constexpr const char* kFirstTrackScene = "LumoraScene";
constexpr const char* kResetMessage = trMark("Savedata deleted! Game will reload soon.");
constexpr float kReloadDelay = 5;  // seconds from the erase to the reload
// Seconds of fading out before the reload, as a track change has between its press and its load:
// the fresh scene then fades in from black instead of cutting in.
constexpr float kFadeLead = 0.3f;

constexpr int kHighQuality = 3;  // indices into the display's quality presets
constexpr int kLowQuality = 0;

}  // namespace

// ---- Start-up -----------------------------------------------------------------------------

template <class Track>
void SettingsMenuT<Track>::start() {
  SaveStore& store = world().store();
  volyymiSave = store.readFloat(kVolumeKey);
  musaSave = store.readFloat(kMusicKey);
  // At most one runs; any other saved value leaves the label as the scene has it.
  if (musaSave == 0) originalMusa2();
  if (musaSave == 1) alternativeMusa();
  if (musaSave == 2) eiMusa();

  restoreVolume(volyymiSave, "volume", volumeSlider);
  restoreVolume(store.readFloat(kMusicVolumeKey), "musicVolume", musicSlider);
  restoreVolume(store.readFloat(kEffectsVolumeKey), "effectsVolume", effectsSlider);

  isHigh = store.readFloat(kGraphicsKey);
  if (isHigh == 1) {
    LowAsetukset();
  } else {
    HighAsetukset();
  }
}

template <class Track>
void SettingsMenuT<Track>::restoreVolume(float saved, const char* parameter, const Ref<Slider>& slider) {
  // The mixer gets what the slider can show: a saved value outside the slider's range (a damaged
  // or hand-edited store) is brought to its nearer end instead of playing louder than the slider
  // allows, and a saved NaN counts as the missing key's 0. Without a slider there is no range;
  // the mixer limits the gain itself.
  float volume = std::isnan(saved) ? 0.0f : saved;
  if (const Slider* s = slider.get()) {
    volume = std::clamp(volume, std::min(s->minValue, s->maxValue), std::max(s->minValue, s->maxValue));
  }
  if (AudioMixer* mixer = audioMixer.get()) mixer->setFloat(parameter, volume);
  if (Slider* s = slider.get()) s->setValueWithoutNotify(volume);
}

// ---- Graphics -----------------------------------------------------------------------------

template <class Track>
void SettingsMenuT<Track>::applyGraphics(float level, const char* label, int quality) {
  const bool high = level == 0;
  isHigh = level;
  world().store().writeFloat(kGraphicsKey, level);
  setText(graffaTeksti, tr(label));
  setShown(cameraHigh, high);
  setShown(cameraLow, !high);
  setShown(valoHIGH, high);
  setShown(valoLOW, !high);
  world().display().setQualityLevel(quality, true);
  // The car reads the level once, before its first frame: have the shop remove it, so that the
  // spawner brings one that applies the new level.
  if (auto* shop = shopMenu.get<ShopMenuT<Track>>()) shop->tuhoaAuto();
}

template <class Track>
void SettingsMenuT<Track>::languageChanged() {
  setText(graffaTeksti, tr(isHigh == 1 ? "low" : "high"));
  if (Setti == 1) setText(musaTeksti, tr("Alternative"));
  if (Setti == 2) setText(musaTeksti, tr("No music"));
}

template <class Track>
void SettingsMenuT<Track>::HighAsetukset() {
  // TRANSLATORS: the graphics quality, on its button in the settings.
  applyGraphics(0, trMark("high"), kHighQuality);
}

template <class Track>
void SettingsMenuT<Track>::LowAsetukset() {
  applyGraphics(1, trMark("low"), kLowQuality);
}

template <class Track>
void SettingsMenuT<Track>::Graffat() {
  if (isHigh == 1) {
    HighAsetukset();
  } else {
    LowAsetukset();
  }
}

// ---- Music --------------------------------------------------------------------------------

template <class Track>
MusicScript* SettingsMenuT<Track>::findMusic() {
  MusicMasteri = find(kMusicObject);
  return MusicMasteri.get<MusicScript>();
}

template <class Track>
void SettingsMenuT<Track>::Musat() {
  if (Setti == 0) {
    alternativeMusa();
  } else if (Setti == 1) {
    eiMusa();
  } else if (Setti == 2) {
    originalMusa();
  }
}

template <class Track>
void SettingsMenuT<Track>::originalMusa2() {
  Setti = 0;
  world().store().writeFloat(kMusicKey, 0);
  setText(musaTeksti, "LUMORA");
  // At start: the menu music starts only if it has not started yet in this launch, so a scene
  // load does not restart it.
  if (MusicScript* music = findMusic()) music->menuMusaStartAluksi();
}

template <class Track>
void SettingsMenuT<Track>::originalMusa() {
  Setti = 0;
  world().store().writeFloat(kMusicKey, 0);
  setText(musaTeksti, "LUMORA");
  if (MusicScript* music = findMusic()) music->menuMusaStart();
}

template <class Track>
void SettingsMenuT<Track>::alternativeMusa() {
  // The menu music is the same for choices 0 and 1: the music object is left alone.
  Setti = 1;
  world().store().writeFloat(kMusicKey, 1);
  // TRANSLATORS: the music chosen in the settings; "LUMORA" is the game's own tune.
  setText(musaTeksti, tr("Alternative"));
}

template <class Track>
void SettingsMenuT<Track>::eiMusa() {
  Setti = 2;
  world().store().writeFloat(kMusicKey, 2);
  setText(musaTeksti, tr("No music"));
  if (MusicScript* music = findMusic()) music->musaStop();
}

// ---- Volume -------------------------------------------------------------------------------

template <class Track>
void SettingsMenuT<Track>::Volyymi(float volume) {
  if (AudioMixer* mixer = audioMixer.get()) mixer->setFloat("volume", volume);
  world().store().writeFloat(kVolumeKey, volume);
}

template <class Track>
void SettingsMenuT<Track>::MusicVolume(float volume) {
  if (AudioMixer* mixer = audioMixer.get()) mixer->setFloat("musicVolume", volume);
  world().store().writeFloat(kMusicVolumeKey, volume);
}

template <class Track>
void SettingsMenuT<Track>::EffectsVolume(float volume) {
  if (AudioMixer* mixer = audioMixer.get()) mixer->setFloat("effectsVolume", volume);
  world().store().writeFloat(kEffectsVolumeKey, volume);
}

// ---- The screen and its panels ------------------------------------------------------------

template <class Track>
void SettingsMenuT<Track>::SettingsOpen() {
  auto* speed = speedNumberi.get<SpeedSettingsT<Track>>();
  if (!speed || speed->playing) return;
  setShown(playButton, false);
  setShown(settingsScreen, true);
}

template <class Track>
void SettingsMenuT<Track>::SettingsClose() {
  setShown(playButton, true);
  setShown(settingsScreen, false);
}

template <class Track>
void SettingsMenuT<Track>::swapPanel(const ObjectRef& panel, bool showPanel) {
  setShown(panel, showPanel);
  // The settings controls that a panel replaces, in this order.
  for (const ObjectRef* control : {&CreditsButton, &VolumeSlider, &GraphicSetting, &SettingLogo, &Savedata,
                                   &SettingsBackButton, &MusicSettingsButton, &ExitButton}) {
    setShown(*control, !showPanel);
  }
  setShown(playButton, showPanel);
}

template <class Track>
void SettingsMenuT<Track>::showCredits() {
  swapPanel(CreditsText, true);
}

template <class Track>
void SettingsMenuT<Track>::hideCredits() {
  setText(linkNote, "");
  swapPanel(CreditsText, false);
}

template <class Track>
void SettingsMenuT<Track>::showResolutions() {
  swapPanel(resolutionsText, true);
}

template <class Track>
void SettingsMenuT<Track>::hideResolutions() {
  swapPanel(resolutionsText, false);
}

// ---- Erasing the saved data ---------------------------------------------------------------

template <class Track>
void SettingsMenuT<Track>::showResetOptions() {
  setShown(resetDataMenu, true);
}

template <class Track>
void SettingsMenuT<Track>::resetNo() {
  setShown(resetDataMenu, false);
}

template <class Track>
void SettingsMenuT<Track>::resetYes() {
  world().store().eraseAll();
  setShown(resetDataMenu, false);
  setText(resetText, tr(kResetMessage));
  startRoutine(FadeBeforeReload());
  invoke("resetTextDisappear", kReloadDelay);
}

template <class Track>
Routine SettingsMenuT<Track>::FadeBeforeReload() {
  co_await wait(kReloadDelay - kFadeLead);
  // Without the transition object or a cross-fade the reload still comes, only without a fade.
  if (auto* fade = find("TransitionMaster(Clone)").template get<fadeInOut>()) fade->LoadLevel();
}

template <class Track>
void SettingsMenuT<Track>::resetTextDisappear() {
  // The first track from either track: the erase has locked the second one again.
  world().loadScene(kFirstTrackScene);
}

// ---- The window, the links and the exit ---------------------------------------------------

template <class Track>
void SettingsMenuT<Track>::fullscreenToggle() {
  // Only ever on; the resolution buttons return to a window.
  world().display().setFullScreen(true);
}

template <class Track>
void SettingsMenuT<Track>::Res480() {
  world().display().setResolution(854, 480, false);
}

template <class Track>
void SettingsMenuT<Track>::Res720() {
  world().display().setResolution(1280, 720, false);
}

template <class Track>
void SettingsMenuT<Track>::Res1080() {
  world().display().setResolution(1920, 1080, false);
}

template <class Track>
void SettingsMenuT<Track>::Res1440() {
  world().display().setResolution(2560, 1440, false);
}

template <class Track>
void SettingsMenuT<Track>::Res4k() {
  world().display().setResolution(3840, 2160, false);
}

// The addresses are scene data: the application opens only http and https addresses and
// refuses anything else with a note.
template <class Track>
void SettingsMenuT<Track>::openLink(const std::string& url) {
  Application& app = world().application();
  const std::size_t before = app.openedUrls().size();
  if (app.openUrl(url)) {
    setText(linkNote, "");
    return;
  }
  // The console's note is out of a player's sight: the screen says it too. An address that
  // passed the checks is named, so the player can open it another way.
  const bool checked = app.openedUrls().size() > before;
  // TRANSLATORS: under the credits, when no browser opened a link; {address} is the page's.
  setText(linkNote, checked ? fillIn(tr("No web browser opened it. The page is at {address}"),
                                     {{"address", app.openedUrls().back()}})
                            : std::string(tr("This link cannot be opened.")));
}

template <class Track>
void SettingsMenuT<Track>::linkToOrvanto() {
  openLink(orvantoUrl);
}

template <class Track>
void SettingsMenuT<Track>::linkToKelvio() {
  openLink(kelvioUrl);
}

template <class Track>
void SettingsMenuT<Track>::exitGame() {
  world().application().quit();
}

// ---- Registration -------------------------------------------------------------------------

template <class Track>
void SettingsMenuT<Track>::describe(TypeBuilder<SettingsMenuT>& t) {
  t.field("audioMixer", &SettingsMenuT::audioMixer)
      .field("isHigh", &SettingsMenuT::isHigh)
      .field("graffaTeksti", &SettingsMenuT::graffaTeksti)
      .field("musaTeksti", &SettingsMenuT::musaTeksti)
      .field("cameraLow", &SettingsMenuT::cameraLow)
      .field("cameraHigh", &SettingsMenuT::cameraHigh)
      .field("volumeSlider", &SettingsMenuT::volumeSlider)
      .field("MusicSettingsButton", &SettingsMenuT::MusicSettingsButton)
      .field("ExitButton", &SettingsMenuT::ExitButton)
      .field("speedNumberi", &SettingsMenuT::speedNumberi)
      .field("valoHIGH", &SettingsMenuT::valoHIGH)
      .field("valoLOW", &SettingsMenuT::valoLOW)
      .field("settingsScreen", &SettingsMenuT::settingsScreen)
      .field("playButton", &SettingsMenuT::playButton)
      .field("resetDataMenu", &SettingsMenuT::resetDataMenu)
      .field("resetText", &SettingsMenuT::resetText)
      .field("CreditsText", &SettingsMenuT::CreditsText)
      .field("CreditsButton", &SettingsMenuT::CreditsButton)
      .field("VolumeSlider", &SettingsMenuT::VolumeSlider)
      .field("GraphicSetting", &SettingsMenuT::GraphicSetting)
      .field("SettingLogo", &SettingsMenuT::SettingLogo)
      .field("Savedata", &SettingsMenuT::Savedata)
      .field("SettingsBackButton", &SettingsMenuT::SettingsBackButton)
      .field("resolutionsText", &SettingsMenuT::resolutionsText)
      .field("shopMenu", &SettingsMenuT::shopMenu)
      .field("orvantoUrl", &SettingsMenuT::orvantoUrl)
      .field("kelvioUrl", &SettingsMenuT::kelvioUrl)
      .field("linkNote", &SettingsMenuT::linkNote)
      .field("musicSlider", &SettingsMenuT::musicSlider)
      .field("effectsSlider", &SettingsMenuT::effectsSlider)
      .operation("Volyymi", &SettingsMenuT::Volyymi)
      .operation("MusicVolume", &SettingsMenuT::MusicVolume)
      .operation("EffectsVolume", &SettingsMenuT::EffectsVolume)
      .operation("Graffat", &SettingsMenuT::Graffat)
      .operation("Musat", &SettingsMenuT::Musat)
      .operation("HighAsetukset", &SettingsMenuT::HighAsetukset)
      .operation("LowAsetukset", &SettingsMenuT::LowAsetukset)
      .operation("originalMusa2", &SettingsMenuT::originalMusa2)
      .operation("originalMusa", &SettingsMenuT::originalMusa)
      .operation("alternativeMusa", &SettingsMenuT::alternativeMusa)
      .operation("eiMusa", &SettingsMenuT::eiMusa)
      .operation("SettingsOpen", &SettingsMenuT::SettingsOpen)
      .operation("SettingsClose", &SettingsMenuT::SettingsClose)
      .operation("showResetOptions", &SettingsMenuT::showResetOptions)
      .operation("resetYes", &SettingsMenuT::resetYes)
      .operation("resetNo", &SettingsMenuT::resetNo)
      .operation("resetTextDisappear", &SettingsMenuT::resetTextDisappear)
      .operation("showCredits", &SettingsMenuT::showCredits)
      .operation("hideCredits", &SettingsMenuT::hideCredits)
      .operation("showResolutions", &SettingsMenuT::showResolutions)
      .operation("hideResolutions", &SettingsMenuT::hideResolutions)
      .operation("fullscreenToggle", &SettingsMenuT::fullscreenToggle)
      .operation("Res480", &SettingsMenuT::Res480)
      .operation("Res720", &SettingsMenuT::Res720)
      .operation("Res1080", &SettingsMenuT::Res1080)
      .operation("Res1440", &SettingsMenuT::Res1440)
      .operation("Res4k", &SettingsMenuT::Res4k)
      .operation("linkToOrvanto", &SettingsMenuT::linkToOrvanto)
      .operation("linkToKelvio", &SettingsMenuT::linkToKelvio)
      .operation("exitGame", &SettingsMenuT::exitGame);
}

template class SettingsMenuT<Track1>;
template class SettingsMenuT<Track2>;

}  // namespace lumora
