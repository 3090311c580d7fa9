/*
 * Tests how Input hands out keys, axes, pointer buttons and heard codes across the frame loop.
 * Events are fed in while no frame is open, beginFrame makes them readable, and endFrame ends what
 * belongs to that frame alone. A key press also goes to the fixed steps run inside the frame, and
 * waits for a later frame's steps if there are none. An axis instead moves towards its target by
 * an amount that depends on the time given to beginFrame.
 */
#include "engine/input/Input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace lumora {
namespace {

using ::testing::HasSubstr;

// At an axis rate of 3 units/s, one such frame moves the axis by 3 / 60 = 0.05.
constexpr float frameTime = 1.0f / 60;

// ---- keys ----

/// One frame of the loop: presses made before it, the fixed steps it runs, and what
/// keyDown(Space) must answer in each fixed step and in the update.
struct FramePlan {
  int presses;
  int fixedSteps;
  // Must hold exactly fixedSteps entries, since the whole vector is compared with what the steps
  // saw.
  std::vector<bool> fixedSees;  // one per fixed step
  // Read after the last fixed step has ended and before endFrame, so it shows that the steps do
  // not use up the update's own view.
  bool updateSees;
};

struct KeyCase {
  const char* name;
  std::vector<FramePlan> frames;
};

class KeyDownRules : public ::testing::TestWithParam<KeyCase> {};

// One Input lives through all frames of a row, so a press can carry over. In {1, 0, {}, true}, {0,
// 1, {true}, false} the update of frame 0 sees the press at once, while the fixed phase first sees
// it in frame 1, where the update no longer does.
TEST_P(KeyDownRules, EachPhaseSeesAPressOnceInItsOwnTerms) {
  Input input;
  int frameNumber = 0;
  for (const FramePlan& frame : GetParam().frames) {
    SCOPED_TRACE(testing::Message() << "frame " << frameNumber++);
    for (int i = 0; i < frame.presses; ++i) input.pressKey(Key::Space);
    input.beginFrame(frameTime);
    std::vector<bool> fixedSaw;
    for (int step = 0; step < frame.fixedSteps; ++step) {
      input.beginFixedStep();
      fixedSaw.push_back(input.keyDown(Key::Space));
      // Return is not pressed in any row, so a true here would mean that one key's press leaks
      // into another's.
      EXPECT_FALSE(input.keyDown(Key::Return));
      input.endFixedStep();
    }
    EXPECT_EQ(fixedSaw, frame.fixedSees);
    EXPECT_EQ(input.keyDown(Key::Space), frame.updateSees);
    EXPECT_FALSE(input.keyDown(Key::Return));
    input.endFrame();
    EXPECT_FALSE(input.keyDown(Key::Space)) << "nothing is down between frames";
  }
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Input, KeyDownRules,
    ::testing::Values(
        KeyCase{"EveryFixedStepOfTheFrameThenGone", {{1, 2, {true, true}, true}, {0, 2, {false, false}, false}}},
        KeyCase{"NoFixedStepCarriesToTheNextFixedStepOnly",
                {{1, 0, {}, true}, {0, 1, {true}, false}, {0, 1, {false}, false}}},
        KeyCase{"CarriesAcrossSeveralStepLessFramesIntoAllStepsOfTheNext",
                {{1, 0, {}, true}, {0, 0, {}, false}, {0, 2, {true, true}, false}, {0, 1, {false}, false}}},
        KeyCase{"TwoPressesInOneFrameAreOneWentDown", {{2, 1, {true}, true}, {0, 1, {false}, false}}},
        KeyCase{"CarriedPressAndNewPressMerge", {{1, 0, {}, true}, {1, 1, {true}, true}, {0, 1, {false}, false}}}),
    [](const auto& row) { return std::string(row.param.name); });

// Each refused call must also leave the loop's state as it was: the valid calls in between succeed
// only if the throw before them opened or closed nothing.
TEST(Input, FrameLoopCallsOutOfOrderThrow) {
  Input input;
  EXPECT_THROW(input.beginFixedStep(), std::logic_error);
  EXPECT_THROW(input.endFrame(), std::logic_error);
  input.beginFrame(frameTime);
  EXPECT_THROW(input.beginFrame(frameTime), std::logic_error);
  EXPECT_THROW(input.endFixedStep(), std::logic_error);
  input.beginFixedStep();
  EXPECT_THROW(input.beginFixedStep(), std::logic_error);
  EXPECT_THROW(input.endFrame(), std::logic_error);
  input.endFixedStep();
  input.endFrame();

  // No frame is open here, so the time step is the only ground for refusal. NaN needs its own case
  // because it compares false with everything, and a plain "less than zero" test would let it
  // through.
  EXPECT_THROW(input.beginFrame(-frameTime), std::invalid_argument);
  EXPECT_THROW(input.beginFrame(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
}

// ---- axes ----

void runFrames(Input& input, int frames, float dt = frameTime) {
  // Runs no fixed steps, so the axis tests show that beginFrame and endFrame alone move an axis.
  for (int i = 0; i < frames; ++i) {
    input.beginFrame(dt);
    input.endFrame();
  }
}

TEST(Input, AxisRampsUpAtSensitivityAndBackAtGravity) {
  // A third of a second at 3 units/s, in whole frames; at high rates the float steps sum
  // to a hair under 1, and the axis must still read a full 1 on the last frame.
  for (int hz : {60, 120, 144, 240}) {
    SCOPED_TRACE(testing::Message() << hz << " Hz");
    const float dt = 1.0f / static_cast<float>(hz);
    const int third = hz / 3;
    Input input;
    input.setAxisTarget("Horizontal", 1);
    // At 60 Hz a third is 20 frames, so 10 frames of 0.05 reach 0.5.
    runFrames(input, third / 2, dt);
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-5f);
    // Stops one frame short of the third: at 60 Hz that is 19 frames in all, or about 0.95.
    runFrames(input, third - third / 2 - 1, dt);
    EXPECT_LT(input.axis("Horizontal"), 1.0f);
    runFrames(input, 1, dt);
    EXPECT_EQ(input.axis("Horizontal"), 1.0f);
    // Holding the target for another third must not carry the axis past 1.
    runFrames(input, third, dt);
    EXPECT_EQ(input.axis("Horizontal"), 1.0f);

    input.setAxisTarget("Horizontal", 0);
    runFrames(input, third / 2, dt);
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-5f);
    // The way back must end on exactly 0, without a float remainder or an overshoot below it.
    runFrames(input, third - third / 2, dt);
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);
  }
}

TEST(Input, AxisReversalSnapsThroughZeroUnlessSnapIsOff) {
  Input input;
  input.setAxisTarget("Horizontal", 1);
  runFrames(input, 20);
  input.setAxisTarget("Horizontal", -1);
  runFrames(input, 1);
  EXPECT_NEAR(input.axis("Horizontal"), -0.05f, 1e-6f) << "jumps to 0, then ramps one frame";

  Input smooth;
  // The rates equal those the ramp test measures on an untouched axis, so only snap makes the
  // difference: 1 - 0.05 = 0.95 instead of 0 - 0.05.
  smooth.setAxisSettings("Horizontal", {.sensitivity = 3, .gravity = 3, .snap = false});
  smooth.setAxisTarget("Horizontal", 1);
  runFrames(smooth, 20);
  smooth.setAxisTarget("Horizontal", -1);
  runFrames(smooth, 1);
  EXPECT_NEAR(smooth.axis("Horizontal"), 0.95f, 1e-6f);
}

TEST(Input, AxisTargetIsClampedAndPartialTargetsHold) {
  Input input;
  input.setAxisTarget("Horizontal", 5);
  // 40 frames of 0.05 cover 2 units, enough for the full way from one end to the other.
  runFrames(input, 40);
  EXPECT_EQ(input.axis("Horizontal"), 1.0f);
  input.setAxisTarget("Horizontal", -5);
  runFrames(input, 40);
  EXPECT_EQ(input.axis("Horizontal"), -1.0f);
  // From -1 the axis needs 0.75 / 0.05 = 15 frames; the other 25 show that it rests on the target
  // instead of going on to 0.
  input.setAxisTarget("Horizontal", -0.25f);
  runFrames(input, 40);
  EXPECT_EQ(input.axis("Horizontal"), -0.25f);
}

TEST(Input, BadAxisNamesAndValuesThrow) {
  Input input;
  // Caught by hand because the message must name the axis, which EXPECT_THROW does not look at.
  try {
    input.axis("Vertical");
    FAIL() << "unknown axis read";
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), HasSubstr("'Vertical'"));
  }
  // Axis names are matched with their case.
  EXPECT_THROW(input.axis("horizontal"), std::invalid_argument);
  EXPECT_THROW(input.setAxisTarget("Vertical", 1), std::invalid_argument);
  EXPECT_THROW(input.setAxisTarget("Horizontal", std::nanf("")), std::invalid_argument);
  EXPECT_THROW(input.setAxisSettings("Horizontal", {.sensitivity = -1}), std::invalid_argument);
  EXPECT_TRUE(Input::isAxis("Horizontal"));
  EXPECT_FALSE(Input::isAxis("Vertical"));
}

// ---- pointer ----

TEST(Input, ButtonsChangeAtFrameStartAndQuickClicksAreKept) {
  Input input;
  input.setPointer({12.5f, 300});
  EXPECT_EQ(input.pointerPosition(), (Vec2{12.5f, 300}));

  input.setButton(0, true);
  EXPECT_FALSE(input.button(0)) << "a change is for the frame about to run";
  input.beginFrame(frameTime);
  EXPECT_TRUE(input.button(0));
  EXPECT_TRUE(input.buttonDown(0));
  EXPECT_FALSE(input.buttonUp(0));
  EXPECT_FALSE(input.button(1));
  input.endFrame();
  EXPECT_FALSE(input.buttonDown(0)) << "a change belongs to its frame only";

  // Nothing was fed in since the last frame: the button still counts as held, but its going down
  // is not reported again.
  input.beginFrame(frameTime);
  EXPECT_TRUE(input.button(0));
  EXPECT_FALSE(input.buttonDown(0));
  input.endFrame();

  input.setButton(0, false);
  input.beginFrame(frameTime);
  EXPECT_FALSE(input.button(0));
  EXPECT_TRUE(input.buttonUp(0));
  input.endFrame();

  // Down and up between two frames: the frame still sees the click.
  input.setButton(1, true);
  input.setButton(1, false);
  input.beginFrame(frameTime);
  EXPECT_TRUE(input.buttonDown(1));
  EXPECT_TRUE(input.buttonUp(1));
  EXPECT_FALSE(input.button(1));
  input.endFrame();
  EXPECT_FALSE(input.buttonDown(0)) << "a change belongs to its frame only";

  // The valid buttons are 0 and 1, so these are the nearest numbers outside on both sides.
  for (int bad : {-1, 2}) {
    EXPECT_THROW(input.button(bad), std::invalid_argument);
    EXPECT_THROW(input.buttonDown(bad), std::invalid_argument);
    EXPECT_THROW(input.buttonUp(bad), std::invalid_argument);
    EXPECT_THROW(input.setButton(bad, true), std::invalid_argument);
  }
}

TEST(Input, AnyPressAndWhatIsHeardBelongToTheirFrame) {
  // Each way something goes down, and the frame after it, where nothing has.
  struct Case {
    const char* what;
    std::function<void(Input&)> act;
  };
  for (const Case& c : std::vector<Case>{{"a key the game reads", [](Input& in) { in.pressKey(Key::Return); }},
                                         {"any other key", [](Input& in) { in.noteAnyPress(); }},
                                         {"a pointer button", [](Input& in) { in.setButton(0, true); }},
                                         {"a played-back press", [](Input& in) {
                                            // Pending holds one flag per key, indexed by the Key's
                                            // numeric value.
                                            Input::Pending p;
                                            p.keys[static_cast<std::size_t>(Key::Left)] = true;
                                            in.setPending(p);
                                          }}}) {
    // A fresh Input for each case, so that no press is left over from the case before.
    Input input;
    c.act(input);
    input.beginFrame(frameTime);
    EXPECT_TRUE(input.anyPressed()) << c.what;
    input.endFrame();
    input.beginFrame(frameTime);
    EXPECT_FALSE(input.anyPressed()) << c.what << ": the next frame";
    input.endFrame();
  }
  Input input;
  // The press gets a frame of its own, so that the release is the only change in the next one.
  input.setButton(0, true);
  input.beginFrame(frameTime);
  input.endFrame();
  input.setButton(0, false);
  input.beginFrame(frameTime);
  EXPECT_FALSE(input.anyPressed()) << "a button let go is no press";
  input.endFrame();

  // Codes come back in the order they were heard. 1000 does not fit in eight bits, so narrowing it
  // would show.
  input.hear(13);
  input.hear(1000);
  input.beginFrame(frameTime);
  EXPECT_EQ(input.heard(), (std::vector<int>{13, 1000}));
  input.endFrame();
  EXPECT_TRUE(input.heard().empty());
}

}  // namespace
}  // namespace lumora
