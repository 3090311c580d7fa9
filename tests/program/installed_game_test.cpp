// An installed game finds its data beside itself wherever it is started from and however it is
// reached, and names the folders it looked in when its data is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

/// One `cmake --install` of the build into a temporary prefix, shared by the suite.
class InstalledGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<TempDir>();
    ProcessResult install =
        runProgram(LUMORA_CMAKE, {"--install", LUMORA_BUILD_DIR, "--prefix", prefix().string()}, RunOptions{});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  static fs::path prefix() { return prefix_->path(); }
  static fs::path program() { return prefix() / LUMORA_INSTALL_BINDIR / "lumora"; }

  /// A short headless run of `program` started in `workingDir`, saving into `home`.
  static ProcessResult play(const fs::path& program, const fs::path& workingDir, const TempDir& home) {
    RunOptions options;
    options.dataHome = home.path().string();
    options.workingDir = workingDir.string();
    return runProgram(program.string(), {"--headless", "--seconds", "0.5"}, options);
  }

 private:
  static inline std::unique_ptr<TempDir> prefix_;
};

TEST_F(InstalledGame, FindsItsDataFromAnyFolderAndThroughSymlinks) {
  TempDir home, elsewhere, links;
  // A relative link, as `ln -s ../opt/lumora/bin/lumora` makes, and a link to that link.
  fs::create_symlink(fs::relative(program(), links.path()), links.path() / "lumora");
  fs::create_symlink(links.path() / "lumora", elsewhere.path() / "game");
  struct Case {
    const char* how;
    fs::path program, workingDir;
  } cases[] = {
      {"started from /", program(), "/"},
      {"through a relative symlink", links.path() / "lumora", elsewhere.path()},
      {"through a chain of symlinks, from the link's folder", elsewhere.path() / "game", elsewhere.path()},
  };
  for (const Case& c : cases) {
    ProcessResult run = play(c.program, c.workingDir, home);
    EXPECT_EQ(run.status, 0) << c.how << ": " << run.err;
  }
}

TEST_F(InstalledGame, WithoutItsDataSaysWhereItLooked) {
  if (fs::exists(fs::path(LUMORA_INSTALL_PREFIX) / "share" / "lumora" / "scenes")) {
    GTEST_SKIP() << "a game is installed in " << LUMORA_INSTALL_PREFIX << ", where this one would find its data";
  }
  TempDir home;
  fs::path data = prefix() / "share" / "lumora", aside = prefix() / "share" / "lumora-aside";
  fs::rename(data, aside);
  ProcessResult run = play(program(), "/", home);
  fs::rename(aside, data);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot find the game's assets"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(data.string()), std::string::npos) << "names the folder beside the program: " << run.err;
  EXPECT_EQ(run.err.find(LUMORA_SOURCE_DIR), std::string::npos)
      << "an installed game is not told of the source tree: " << run.err;
  EXPECT_NE(run.err.find("--assets DIR"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumora::test
