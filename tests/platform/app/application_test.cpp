#include <gtest/gtest.h>

#include <sstream>

#include "platform/app/Application.h"

namespace lumora {
namespace {

TEST(Application, OpensOnlyWebAddressesAndRecordsThemHeadless) {
  struct Case {
    const char* url;
    bool opened;
  };
  std::ostringstream log;
  Application app(log);
  for (const Case& c : std::vector<Case>{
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
       }) {
    EXPECT_EQ(app.openUrl(c.url), c.opened) << c.url;
  }
  EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://example.org/music", "HTTP://example.org"}));
  EXPECT_NE(log.str().find("refused to open \"file:///etc/passwd\""), std::string::npos) << log.str();
}

}  // namespace
}  // namespace lumora
