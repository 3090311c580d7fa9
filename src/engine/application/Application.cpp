/*
 * Decides whether a requested link may be opened and hands it on. openUrl sends the request
 * through checkedAddress, which passes a web address unchanged, turns a page name into a file
 * address, or logs a refusal and returns an empty string. What passes is noted in opened_, then
 * either just logged or given to the installed opener, with spawnOpener as the fallback. An opener
 * answers with the reason for a failure, empty on success, and openUrl logs that reason.
 */
#include "engine/application/Application.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "engine/store/FileUri.h"

extern char** environ;

namespace lumora {

namespace {

constexpr const char* kOpener = "xdg-open";

// Whether `program` would be found as execvp finds it: in a folder of PATH (an empty entry is
// the current folder), or the system's default folders when PATH is unset.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/bin:/usr/bin";
  for (std::size_t start = 0;;) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string file = (dir.empty() ? std::string(".") : dir) + "/" + program;
    struct stat st {};
    // A folder can pass the X_OK test too, so the regular file test is needed; stat follows links,
    // so a link to a program counts.
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
    // The last entry has no colon after it, so the end is tested after the entry has been tried.
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// The opener used when none is installed: xdg-open from an argument vector, no shell, so the
// address can never become a command. Returns "" or why the address was not opened.
std::string spawnOpener(const std::string& url) {
  if (std::string why = Application::missingOpener(); !why.empty()) return why;
  const char* argv[] = {kOpener, url.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, so rc is what strerror gets.
  if (int rc = posix_spawnp(&pid, kOpener, nullptr, nullptr, const_cast<char* const*>(argv), environ); rc != 0) {
    return std::string("cannot start ") + kOpener + ": " + std::strerror(rc);
  }
  // xdg-open hands the address to the browser and exits; reap it so it leaves no zombie.
  int status = 0;
  pid_t waited;
  do {
    // This holds up the caller until xdg-open exits; a wait interrupted by a signal is started
    // again.
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return std::string(kOpener) + " was lost";
  // The exit status has a meaning just for a normal exit, so WIFEXITED comes first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::string(kOpener) + " failed (" +
           (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status))) +
           ")";
  }
  return "";
}

}  // namespace

std::string Application::missingOpener() {
  return onPath(kOpener) ? "" : std::string("no ") + kOpener + " on PATH (it comes with xdg-utils)";
}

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
  // Taken as unsigned, the bytes of UTF-8 letters lie above 0x7f and pass; as signed values they
  // would count as below the space.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

bool Application::isPageName(const std::string& name) {
  if (name.empty() || name.front() == '.' || !name.ends_with(".html")) return false;
  // The slash is not among these characters, so a name that passes refers to an entry directly in
  // the pages folder.
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

void Application::setPagesDir(const std::filesystem::path& dir) {
  std::error_code ec;
  // An absolute path keeps pointing to the same folder if the working directory changes, and a
  // file address needs one.
  pagesDir_ = std::filesystem::absolute(dir, ec).lexically_normal();
  if (ec) pagesDir_.clear();
}

std::string Application::checkedAddress(const std::string& url) {
  if (isWebAddress(url)) return url;
  if (!isPageName(url)) {
    log_ << "lumora: refused to open \"" << url
         << "\": only http:// and https:// addresses and the game's own pages are opened\n";
    return "";
  }
  std::filesystem::path page = pagesDir_ / url;
  std::error_code ec;
  // With pagesDir_ empty, page would be relative to the current folder, so that case is refused
  // before the disk is asked.
  if (pagesDir_.empty() || !std::filesystem::is_regular_file(page, ec)) {
    log_ << "lumora: refused to open \"" << url << "\": the game has no such page"
         << (pagesDir_.empty() ? std::string() : " in " + pagesDir_.string()) << "\n";
    return "";
  }
  return "file://" + uriPath(page);
}

bool Application::openUrl(const std::string& requested) {
  std::string url = checkedAddress(requested);
  if (url.empty()) return false;
  // Noted before the opener runs, so openedUrls also holds addresses that then failed to open.
  opened_.push_back(url);
  if (links_ == Links::Record) {
    log_ << "lumora: would open " << url << "\n";
    return true;
  }
  std::string why = opener_ ? opener_(url) : spawnOpener(url);
  if (why.empty()) return true;
  log_ << "lumora: cannot open URL: " << why << "; open " << url << " in a browser yourself\n";
  return false;
}

}  // namespace lumora
