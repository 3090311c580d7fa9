/*
 * Runs one table of addresses through openUrl twice, once in the default mode and once with
 * Links::Open. In both modes the return value tells whether the address was accepted, but only
 * Links::Open reaches the opener. The opener is a lambda that notes what it is handed, so no
 * browser starts during the tests.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/app/Application.h"

namespace lumora {
namespace {

struct Case {
  const char* url;
  bool opened;
};

// Shared by both tests, which also compare the accepted addresses in this order. A new row marked
// true must therefore be added to the expected lists below as well.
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
  app.setOpener([&](const std::string& url) {
    handed.push_back(url);
    return true;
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
  // Captured by reference, so changing it later makes the same opener report failure.
  bool answer = true;
  app.setOpener([&](const std::string& url) {
    handed.push_back(url);
    return answer;
  });
  for (const Case& c : kAddresses) EXPECT_EQ(app.openUrl(c.url), c.opened) << c.url;
  EXPECT_EQ(handed, (std::vector<std::string>{"https://example.org/music", "HTTP://example.org"}));

  // An opener that fails: reported as not opened, with one line.
  answer = false;
  // The refused rows have already written to the log; cutting at this length leaves just what the
  // failing call adds.
  std::string before = log.str();
  EXPECT_FALSE(app.openUrl("https://example.org/down"));
  // Two accepted rows plus this one: the failing opener was called once, with no second try.
  EXPECT_EQ(handed.size(), 3u);
  EXPECT_EQ(log.str().substr(before.size()), "lumora: cannot open https://example.org/down in a browser\n");
}

}  // namespace
}  // namespace lumora
