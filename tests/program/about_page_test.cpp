// The credits' About link on both tracks opens the page the game ships, from the build tree and
// from an installed game alike, and the page reads offline.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

const std::string kFile = "file://";

/// The addresses a headless run of `program` on `scene` opens from the credits: the About
/// link, then the composer's.
std::vector<std::string> creditsLinks(const std::string& program, const std::string& scene) {
  TempDir dir;
  std::ofstream(dir.path() / "links.txt") << "0.5 click OpenSettings\n"
                                             "0.7 click CreditsButton\n"
                                             "0.9 click VideoLink\n"
                                             "1.1 click ComposerLink\n";
  RunOptions options;
  options.dataHome = dir.path().string();
  ProcessResult r = runProgram(
      program, {"--headless", "--scene", scene, "--seconds", "1.5", "--input", (dir.path() / "links.txt").string()},
      options);
  EXPECT_EQ(r.status, 0) << scene << ": " << r.err;
  std::vector<std::string> opened;
  std::istringstream err(r.err);
  const std::string would = "lumora: would open ";
  for (std::string line; std::getline(err, line);) {
    if (line.starts_with(would)) {
      opened.push_back(line.substr(would.size()));
    } else {
      ADD_FAILURE() << scene << ": " << line;
    }
  }
  return opened;
}

/// Checks that the run opened the About page in `assets` and then a web page.
void expectAboutPageOf(const std::vector<std::string>& opened, const fs::path& assets, const std::string& scene) {
  ASSERT_EQ(opened.size(), 2u) << scene;
  ASSERT_TRUE(opened[0].starts_with(kFile)) << scene << ": " << opened[0];
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(opened[0].substr(kFile.size()), assets / "pages" / "about.html", ec))
      << scene << ": " << opened[0];
  EXPECT_TRUE(opened[1].starts_with("https://")) << scene << ": " << opened[1];
}

TEST(AboutPage, TheCreditsOfBothTracksOpenTheShippedPage) {
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    expectAboutPageOf(creditsLinks(LUMORA_BINARY, scene), LUMORA_REAL_ASSETS, scene);
  }
}

TEST(AboutPage, AnInstalledGameOpensItsOwnCopy) {
  TempDir prefix;
  ProcessResult install =
      runProgram(LUMORA_CMAKE, {"--install", LUMORA_BUILD_DIR, "--prefix", prefix.path().string()}, RunOptions{});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* scene : {"LumoraScene", "LumoraScene2"}) {
    expectAboutPageOf(creditsLinks((prefix.path() / LUMORA_INSTALL_BINDIR / "lumora").string(), scene),
                      prefix.path() / "share" / "lumora", scene);
  }
}

TEST(AboutPage, ReadsOfflineAndSaysWhatTheGameIs) {
  std::ifstream in(fs::path(LUMORA_REAL_ASSETS) / "pages" / "about.html");
  std::stringstream page;
  page << in.rdbuf();
  const std::string html = page.str();
  EXPECT_NE(html.find("<title>About Lumora</title>"), std::string::npos);
  EXPECT_NE(html.find("How to play"), std::string::npos);
  for (const char* outside : {"src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << "the page fetches nothing: " << outside;
  }
}

}  // namespace
}  // namespace lumora::test
