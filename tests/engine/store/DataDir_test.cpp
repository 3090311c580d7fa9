#include "engine/store/DataDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <optional>
#include <string>
#include <utility>

#include "support/TempDir.h"

namespace lumora {
namespace {

TEST(DataDirLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  test::TempDir tmp;
  auto dir = tmp.path() / "share" / "lumora";  // not there yet: taking the lock makes it

  auto first = DataDirLock::tryAcquire(dir);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->dir(), dir);
  EXPECT_FALSE(DataDirLock::tryAcquire(dir).has_value());

  // Moving the lock keeps it held; only destroying the holder releases it.
  DataDirLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(DataDirLock::tryAcquire(dir).has_value());

  moved = std::move(*DataDirLock::tryAcquire(tmp.path()));  // releases dir's lock
  EXPECT_TRUE(DataDirLock::tryAcquire(dir).has_value());
  EXPECT_FALSE(DataDirLock::tryAcquire(tmp.path()).has_value());
}

// The lock is held on the data folder itself, which nobody can delete while it holds the saves:
// deleting everything in it lets no second holder in, and nothing in it is opened, so a link
// named like a lock file leads nowhere.
TEST(DataDirLockTest, NothingDeletedOrLinkedInTheFolderLetsASecondHolderIn) {
  test::TempDir tmp;
  const auto dir = tmp.path() / "lumora";
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink(tmp.path() / "elsewhere", dir / "lumora.lock");
  auto first = DataDirLock::tryAcquire(dir);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "elsewhere")) << "the link's target was made";
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
  EXPECT_FALSE(DataDirLock::tryAcquire(dir).has_value());
}

// Another process holds the lock: it is named, and a holder that may wait gets the lock once
// that process lets go.
TEST(DataDirLockTest, NamesTheHolderAndWaitsForIt) {
  test::TempDir tmp;
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(toChild[1]);
    auto lock = DataDirLock::tryAcquire(tmp.path());
    char locked = lock ? 'y' : 'n', end;
    if (write(fromChild[1], &locked, 1) != 1) _exit(2);
    while (read(toChild[0], &end, 1) > 0) {
    }
    _exit(0);  // the lock goes with the process
  }
  close(toChild[0]);
  close(fromChild[1]);
  char locked = 0;
  ASSERT_EQ(read(fromChild[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  EXPECT_FALSE(DataDirLock::tryAcquire(tmp.path()).has_value());
  EXPECT_THAT(DataDirLock::holder(tmp.path()), ::testing::StartsWith("process " + std::to_string(child) + " ("));

  close(toChild[1]);  // the child ends now, or soon
  EXPECT_TRUE(DataDirLock::tryAcquire(tmp.path(), std::chrono::seconds(30)).has_value());
  EXPECT_EQ(DataDirLock::holder(tmp.path()), "") << "nobody holds it now";
  int status = 0;
  waitpid(child, &status, 0);
  close(fromChild[0]);
}

// Sets or clears an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;                // the variable
  std::optional<std::string> old_;  // its value before, if it was set
};

TEST(DefaultDataDirTest, UsesAnAbsoluteXdgDataHomeElseHome) {
  struct Case {
    const char* xdg;  // XDG_DATA_HOME, or null for unset
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/data", "/srv/data/lumora"},
      {nullptr, "/home/racer/.local/share/lumora"},
      {"", "/home/racer/.local/share/lumora"},
      {"relative/data", "/home/racer/.local/share/lumora"},
  };
  ScopedEnv home("HOME", "/home/racer");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(defaultDataDir(), std::filesystem::path(c.expected));
  }
}

}  // namespace
}  // namespace lumora
