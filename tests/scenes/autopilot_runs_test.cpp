// A run on each real track driven by the autopilot, through the real program: it scores, the
// car crashes in the end (it only ever speeds up), and the record of its speed level is saved.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

TEST(AutopilotRuns, EachTrackScoresCrashesAndKeepsItsRecord) {
  struct Case {
    const char* scene;
    const char* record;  // speed level 3's record key on that track
    float atLeast;
  };
  for (const Case& c : {Case{"LumoraScene", "ennatys3", 800}, Case{"LumoraScene2", "ennatys7", 800}}) {
    TempDir dir;
    // Speed level 3 (one up from the first launch's 2), then the run, then long enough to crash.
    std::ofstream(dir.path() / "input.txt") << "1.5 click SpeedUp\n2 key Space\n";
    ProcessResult r =
        runLumora({"--headless", "--autopilot", "--scene", c.scene, "--seed", "3", "--seconds", "150", "--input",
                   (dir.path() / "input.txt").string(), "--dump-store", "--data-dir", (dir.path() / "data").string()});
    ASSERT_EQ(r.status, 0) << c.scene << ": " << r.err;
    nlohmann::json store;
    std::istringstream(r.out) >> store;
    ASSERT_TRUE(store.contains(c.record)) << c.scene << ": the run ended and its record was saved\n" << r.out;
    EXPECT_GE(store[c.record].get<float>(), c.atLeast) << c.scene;
    EXPECT_EQ(store["totalDrived"], store[c.record]) << c.scene << ": one run, all of it in the total";
  }
}

}  // namespace
}  // namespace lumora::test
