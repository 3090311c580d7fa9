#include "platform/app/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <ostream>

extern char** environ;

namespace lumora {

bool Application::isWebAddress(const std::string& url) {
  auto lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t rest;
  if (lower.rfind("https://", 0) == 0) {
    rest = 8;
  } else if (lower.rfind("http://", 0) == 0) {
    rest = 7;
  } else {
    return false;
  }
  if (url.size() <= rest || url[rest] == '/') return false;  // no host
  // Refuses spaces, control characters and DEL anywhere. Taking unsigned char matters: as negative
  // signed values, UTF-8 bytes would fall under the first test.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

bool Application::openUrl(const std::string& url) {
  if (!isWebAddress(url)) {
    log_ << "lumora: refused to open \"" << url << "\": only http:// and https:// addresses are opened\n";
    return false;
  }
  opened_.push_back(url);
  if (links_ == Links::Record) {
    log_ << "lumora: would open " << url << "\n";
    return true;
  }
  if (opener_) {
    if (opener_(url)) return true;
    log_ << "lumora: cannot open " << url << " in a browser\n";
    return false;
  }
  // An argument vector, no shell: the address can never become a command.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    log_ << "lumora: cannot start xdg-open to open " << url << "\n";
    return false;
  }
  // xdg-open hands the address to the browser and exits; reap it so it leaves no zombie.
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

}  // namespace lumora
