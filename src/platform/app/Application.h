#pragma once
// The application as the game reaches it: quitting, and opening a web page in the desktop's
// browser. Only http:// and https:// addresses are opened; anything else is refused with a
// message and never reaches an opener. The window installs its own opener (SDL's); without one
// the desktop's opener (xdg-open) is started with an argument vector, never a shell. Both hand
// the address to xdg-open, so both first ask missingOpener(): a desktop without it gets one line
// and the game goes on. Headless runs record the addresses instead of opening them.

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

  /// Opens `url` if it is an http or https address; otherwise refuses it with a note. Returns
  /// whether it was opened (or recorded).
  bool openUrl(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return opened_; }
  void setLinks(Links links) { links_ = links; }
  /// What opens addresses when links are Open; an empty one means xdg-open.
  void setOpener(Opener opener) { opener_ = std::move(opener); }

  /// True for an address the game may hand to a browser: http:// or https://, then a host, and
  /// no spaces or control characters anywhere.
  static bool isWebAddress(const std::string& url);
  /// "" when xdg-open, which every opener here hands the address to, is on PATH; else why not.
  static std::string missingOpener();

 private:
  std::ostream& log_;
  Links links_;
  Opener opener_;
  bool quitRequested_ = false;
  std::vector<std::string> opened_;
};

}  // namespace lumora
