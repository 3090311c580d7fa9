#include "platform/store/DataDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
  EXPECT_EQ(first->file(), dir / "lumora.lock");
  EXPECT_FALSE(DataDirLock::tryAcquire(dir).has_value());

  // Moving the lock keeps it held; only destroying the holder releases it.
  DataDirLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(DataDirLock::tryAcquire(dir).has_value());

  moved = std::move(*DataDirLock::tryAcquire(tmp.path()));  // releases dir's lock
  EXPECT_TRUE(DataDirLock::tryAcquire(dir).has_value());
  EXPECT_FALSE(DataDirLock::tryAcquire(tmp.path()).has_value());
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
