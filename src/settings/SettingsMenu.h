#pragma once
// The settings screen, on the object "SettingsButton". Before its first frame it re-applies the
// three saved settings (music choice, master volume, graphics level) and writes the music choice
// and the graphics level back. Its buttons switch the graphics level (which has the shop remove
// the car, so that the next car applies the level), cycle the music choice, set the volume, open
// and close the screen (never during a run), show the credits and resolution panels, set the
// window size, open two web pages, erase all saved progress (reloading "LumoraScene" 5 seconds
// later, through the cross-fade of a track change) and quit. A car reads `isHigh` once, before its first frame, and
// hides its lights at 1. Track 1: SettingsMenu; track 2: SettingsMenu2, whose partners are the track-2 shop and speed
// level.
//
// Missing scene parts never stop more than the one action that needs them: a none label, camera,
// light, panel, slider, mixer or shop is skipped and the rest of the operation goes on, so a
// choice is always made and saved whole, and an erase always reloads. The exceptions: without
// the speed level the screen does not open (a run cannot be ruled out), and without the music
// object the music choices only change the label, the choice and its saved value.

#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/Track.h"

namespace lumora {

class MusicScript;

template <class Track>
class SettingsMenuT : public Component {
 public:
  Ref<AudioMixer> audioMixer;     ///< mixer whose parameter "volume" (decibels) is the master volume
  float isHigh = 0;               ///< graphics level: 0 high, 1 low; set before the first frame
  Ref<Text> graffaTeksti;         ///< label of the graphics level, "high" or "low"
  Ref<Text> musaTeksti;           ///< label of the music choice, "LUMORA", "Alternative" or "No music"
  ObjectRef cameraLow;            ///< camera shown with low graphics
  ObjectRef cameraHigh;           ///< camera shown with high graphics
  Ref<Slider> volumeSlider;       ///< the volume slider, its range the mixer's "volume" range (decibels)
  ObjectRef MusicSettingsButton;  ///< the music button, one of the settings controls
  ObjectRef ExitButton;           ///< the exit button, one of the settings controls
  ObjectRef speedNumberi;         ///< the object carrying the speed level; no opening during a run
  ObjectRef valoHIGH;             ///< lighting shown with high graphics
  ObjectRef valoLOW;              ///< lighting shown with low graphics
  ObjectRef settingsScreen;       ///< the settings screen
  ObjectRef playButton;           ///< the main screen's play button
  ObjectRef resetDataMenu;        ///< the erase-data confirmation with its yes and no buttons
  Ref<Text> resetText;            ///< shows that the saved data was erased
  ObjectRef CreditsText;          ///< the credits panel
  ObjectRef CreditsButton;        ///< the credits button, one of the settings controls
  ObjectRef VolumeSlider;         ///< the volume slider's object, one of the settings controls
  ObjectRef GraphicSetting;       ///< the graphics button, one of the settings controls
  ObjectRef SettingLogo;          ///< the settings title, one of the settings controls
  ObjectRef Savedata;             ///< the erase-data button, one of the settings controls
  ObjectRef SettingsBackButton;   ///< the back button, one of the settings controls
  ObjectRef resolutionsText;      ///< the resolution panel
  ObjectRef shopMenu;             ///< the object carrying the shop, which removes the car
  std::string orvantoUrl;         ///< the composer's web site: an http(s) address or a page of assets/pages
  std::string kelvioUrl;          ///< the maker's page: an http(s) address or a page of assets/pages
  Ref<Text> linkNote;             ///< says on screen when a link could not be opened; blank otherwise
  Ref<Slider> musicSlider;        ///< the music's own volume under the master, decibels as the master's
  Ref<Slider> effectsSlider;      ///< the sound effects' own volume under the master, decibels

  // Graphics, music and volume
  void Volyymi(float volume);
  /// The music's and the effects' own volumes (decibels): applied to the mixer and saved.
  void MusicVolume(float volume);
  void EffectsVolume(float volume);
  void Graffat();
  void Musat();
  void HighAsetukset();
  void LowAsetukset();
  void originalMusa2();
  void originalMusa();
  void alternativeMusa();
  void eiMusa();

  // The screen, its panels, the erase, the window, the links and the exit
  void SettingsOpen();
  void SettingsClose();
  void showResetOptions();
  void resetYes();
  void resetNo();
  /// Loads "LumoraScene"; run by the delayed call that resetYes schedules.
  void resetTextDisappear();
  void showCredits();
  void hideCredits();
  void showResolutions();
  void hideResolutions();
  void fullscreenToggle();
  void Res480();
  void Res720();
  void Res1080();
  void Res1440();
  void Res4k();
  void linkToOrvanto();
  void linkToKelvio();
  void exitGame();

  void start() override;
  void languageChanged() override;
  static void describe(TypeBuilder<SettingsMenuT>& t);

 private:
  /// One graphics level: the saved value, the label, which camera and light show, the quality.
  void applyGraphics(float level, const char* label, int quality);
  /// Finds the music object again and returns its music component, or nullptr.
  MusicScript* findMusic();
  /// Shows `panel` in place of the settings controls (or the controls in place of it).
  void swapPanel(const ObjectRef& panel, bool showPanel);
  /// Applies a saved volume (decibels) to the mixer's `parameter` and to `slider`, within its range.
  void restoreVolume(float saved, const char* parameter, const Ref<Slider>& slider);
  /// Opens a link; when no browser takes it, `linkNote` says so and where the page is.
  void openLink(const std::string& url);
  /// Starts the cross-fade just before the reload that follows an erase.
  Routine FadeBeforeReload();

  float Setti = 0;         ///< current music choice, 0, 1 or 2
  float volyymiSave = 0;   ///< volume read from the store at start, decibels
  ObjectRef MusicMasteri;  ///< the music object found last ("MusicMaster(Clone)")
  float musaSave = 0;      ///< music choice read from the store at start
};

extern template class SettingsMenuT<Track1>;
extern template class SettingsMenuT<Track2>;

using SettingsMenu = SettingsMenuT<Track1>;
using SettingsMenu2 = SettingsMenuT<Track2>;

}  // namespace lumora
