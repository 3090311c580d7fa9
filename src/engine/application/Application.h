#pragma once
// The application as the game reaches it: quitting, and opening a web page in the desktop's
// browser. Two kinds of address are opened: http:// and https:// ones, and the bare file name of
// a page the game ships in its assets' pages/ folder ("about.html"), which is opened as the
// file:// address of that file there, wherever the assets were installed. Anything else (another
// scheme, a path, a page the folder does not hold) is refused with a message and never reaches
// an opener. The window installs its own opener (SDL's); without one
// the desktop's opener (xdg-open) is started with an argument vector, never a shell. Both hand
// the address to xdg-open, so both first ask missingOpener(): a desktop without it gets one line
// and the game goes on. Headless runs record the addresses instead of opening them.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

class Application {
 public:
  enum class Links { Record, Open };  ///< Record: note and keep; Open: hand to the opener
  /// Opens a checked web address in a browser; returns "" when it did, else why it could not.
  using Opener = std::function<std::string(const std::string& url)>;

  explicit Application(std::ostream& log, Links links = Links::Record) : log_(log), links_(links) {}

  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  /// The on-screen pause button: the windowed loop pauses after the frame (headless, nothing does).
  void requestPause() { pauseRequested_ = true; }
  /// Whether a pause was asked for since the last call.
  bool takePauseRequest() { return std::exchange(pauseRequested_, false); }

  /// Opens `requested` if it is an http or https address or the name of one of the game's
  /// pages; otherwise refuses it with a note. Returns whether it was opened (or recorded).
  bool openUrl(const std::string& requested);
  const std::vector<std::string>& openedUrls() const { return opened_; }
  void setLinks(Links links) { links_ = links; }
  /// What opens addresses when links are Open; an empty one means xdg-open.
  void setOpener(Opener opener) { opener_ = std::move(opener); }
  /// The folder of the pages the game ships (ASSETS/pages); until set, no page name is opened.
  void setPagesDir(const std::filesystem::path& dir);

  /// True for an address the game may hand to a browser: http:// or https://, then a host, and
  /// no spaces or control characters anywhere.
  static bool isWebAddress(const std::string& url);
  /// True for a name a shipped page may have: letters, digits, '-', '_' and '.', ending in
  /// ".html", not starting with '.'; never a path.
  static bool isPageName(const std::string& name);
  /// "" when xdg-open, which every opener here hands the address to, is on PATH; else why not.
  static std::string missingOpener();

 private:
  /// The address to hand on for `url`, or "" after saying why there is none.
  std::string checkedAddress(const std::string& url);

  std::ostream& log_;
  Links links_;
  Opener opener_;
  std::filesystem::path pagesDir_;  ///< absolute; empty until set
  bool quitRequested_ = false;
  bool pauseRequested_ = false;
  std::vector<std::string> opened_;
};

}  // namespace lumora
