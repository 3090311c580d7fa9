/*
 * Checks which strings openUrl accepts and what becomes of an accepted one. Each test builds an
 * Application over a string log and compares the return value, the addresses that went out and the
 * log text. An opener answers with an empty string for success and otherwise with the reason,
 * which ends up in the log. Without Links::Open the opener is not called and the address is only
 * recorded. The last test sets no opener and goes through PATH, which it changes for the whole
 * process and puts back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/application/Application.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

struct Case {
  const char* url;
  bool opened;
};

// The two accepted rows show that the scheme's case does not matter. The others cover further
// schemes, a missing host, a space, a newline, a leading dash and nothing at all. Two tests walk
// this table in order, so a newly accepted row must also go into both of their expected lists.
const std::vector<Case> kAddresses = {
    {"https://example.org/music", true},
    {"HTTP://example.org", true},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"https://", false},
    {"https:///path", false},
    {"https://example.org/a b", false},
    {"https://example.org/\n--help", false},
    {"--version", false},
    {"", false},
};

TEST(Application, OpensOnlyWebAddressesAndRecordsThemHeadless) {
  std::ostringstream log;
  Application app(log);
  std::vector<std::string> handed;
  // Set although Links::Open is not given, so that an empty list at the end proves something.
  app.setOpener([&](const std::string& url) {
    handed.push_back(url);
    return std::string();
  });
  for (const Case& c : kAddresses) EXPECT_EQ(app.openUrl(c.url), c.opened) << c.url;
  EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://example.org/music", "HTTP://example.org"}));
  EXPECT_TRUE(handed.empty()) << "a headless run only records";
  EXPECT_NE(log.str().find("refused to open \"file:///etc/passwd\""), std::string::npos) << log.str();
}

TEST(Application, HandsEachAcceptedAddressToTheOpenerOnceAndNoRefusedOne) {
  std::ostringstream log;
  Application app(log, Application::Links::Open);
  std::vector<std::string> handed;
  std::string answer;  // "" for opened
  // Captures answer by reference, so the assignment further down turns the same opener into a
  // failing one.
  app.setOpener([&](const std::string& url) {
    handed.push_back(url);
    return answer;
  });
  for (const Case& c : kAddresses) EXPECT_EQ(app.openUrl(c.url), c.opened) << c.url;
  EXPECT_EQ(handed, (std::vector<std::string>{"https://example.org/music", "HTTP://example.org"}));

  // An opener that fails: reported as not opened, with one line saying why.
  answer = "the desktop said no";
  // The refused rows may already have written to the log, so only what is added after this point
  // is compared.
  std::string before = log.str();
  EXPECT_FALSE(app.openUrl("https://example.org/down"));
  // Two addresses from the table and this one: the opener was really asked before the failure was
  // reported.
  EXPECT_EQ(handed.size(), 3u);
  EXPECT_EQ(log.str().substr(before.size()),
            "lumora: cannot open URL: the desktop said no; open https://example.org/down in a browser yourself\n");
}

// The game's own pages are named by file name and opened from its pages folder as file://
// addresses; nothing else of the disk can be named.
TEST(Application, OpensTheGamesOwnPagesFromItsPagesFolderOnly) {
  test::TempDir dir;
  // The space and the hash force escaping: they must come out as %20 and %23, since a bare hash
  // would start a fragment and cut the path short.
  const std::filesystem::path pages = dir.path() / "share #1" / "pages";
  std::filesystem::create_directories(pages / "sub");
  for (const char* file : {"about.html", "notes.txt", ".hidden.html", "sub/inner.html"})
    std::ofstream(pages / file) << "x";
  // This file exists, so "../secret.html" below is refused for its path and not because nothing is
  // there.
  std::ofstream(dir.path() / "share #1" / "secret.html") << "x";
  // A directory with a page's ending: the right name and existence are not enough.
  std::filesystem::create_directory(pages / "folder.html");
  const std::string about = "file://" + dir.path().string() + "/share%20%231/pages/about.html";

  std::ostringstream log;
  Application app(log, Application::Links::Open);
  std::vector<std::string> handed;
  app.setOpener([&](const std::string& url) {
    handed.push_back(url);
    return std::string();
  });
  EXPECT_FALSE(app.openUrl("about.html")) << "no pages folder known yet";
  // Goes in with a ".." step, while the expected address and the log line both hold the plain
  // path, so the folder has to be normalised.
  app.setPagesDir(pages / "sub" / "..");
  const std::vector<std::pair<std::string, bool>> names = {{"about.html", true},
                                                           {"missing.html", false},
                                                           {"folder.html", false},
                                                           {"notes.txt", false},
                                                           {".hidden.html", false},
                                                           {"../secret.html", false},
                                                           {"sub/inner.html", false},
                                                           {"about.html#top", false},
                                                           {(pages / "about.html").string(), false},
                                                           {"file://" + (pages / "about.html").string(), false}};
  for (const auto& [name, opened] : names) EXPECT_EQ(app.openUrl(name), opened) << name;
  EXPECT_EQ(handed, std::vector<std::string>{about});
  EXPECT_EQ(app.openedUrls(), std::vector<std::string>{about});
  EXPECT_NE(log.str().find("refused to open \"missing.html\": the game has no such page in " + pages.string()),
            std::string::npos)
      << log.str();
}

// Without an opener of its own the application starts xdg-open from PATH: here a stand-in that
// notes its argument and ends with a chosen status.
TEST(Application, StartsXdgOpenFromPathAndReportsWhyItDidNot) {
  test::TempDir dir;
  const std::filesystem::path bin = dir.path() / "bin", noted = dir.path() / "opened";
  std::filesystem::create_directory(bin);
  auto opener = [&](const std::string& body, std::filesystem::perms perms) {
    std::filesystem::remove(bin / "xdg-open");  // a read-only one is written anew only by root
    // Streaming a path writes it in double quotes, which keeps the redirection whole if the
    // folder's name holds a space.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << noted << "\n" << body << "\n";
    std::filesystem::permissions(bin / "xdg-open", perms);
  };
  const char* oldPath = std::getenv("PATH");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = oldPath ? oldPath : "";
  // PATH now holds this one folder, so an xdg-open installed on the machine cannot be found. The
  // script still starts, as it names its shell by absolute path.
  setenv("PATH", bin.c_str(), 1);
  const std::string url = "https://example.org/credits";
  const std::string yourself = "; open " + url + " in a browser yourself\n";
  const auto exec = std::filesystem::perms::owner_all;
  struct OpenerCase {
    const char* what;
    std::function<void()> setUp;
    std::string line;  // "" when opened
  };
  // The order matters: the first row relies on the folder still being empty, and the later ones
  // each replace the script.
  const std::vector<OpenerCase> cases = {
      {"none on PATH", [] {}, "lumora: cannot open URL: no xdg-open on PATH (it comes with xdg-utils)" + yourself},
      {"not executable", [&] { opener("exit 0", std::filesystem::perms::owner_read); },
       "lumora: cannot open URL: no xdg-open on PATH (it comes with xdg-utils)" + yourself},
      {"fails", [&] { opener("exit 4", exec); }, "lumora: cannot open URL: xdg-open failed (exit status 4)" + yourself},
      {"opens", [&] { opener("exit 0", exec); }, ""},
  };
  for (const OpenerCase& c : cases) {
    c.setUp();
    std::ostringstream log;
    // A fresh log for each row lets the whole text be compared, including that a successful
    // opening writes nothing.
    Application app(log, Application::Links::Open);
    EXPECT_EQ(app.openUrl(url), c.line.empty()) << c.what;
    EXPECT_EQ(log.str(), c.line) << c.what;
  }
  setenv("PATH", saved.c_str(), 1);
  std::ifstream in(noted);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), url + "\n" + url + "\n") << "the failing and the working opener each got the address once";
}

}  // namespace
}  // namespace lumora
