# Read by ctest after the test programs' tests are discovered: tests that play a window against
# the wall clock and so run alone, not beside a machine's worth of others.
# ReplayWindow: a replay that falls behind plays its frames unseen, so a pause pressed in one
# would wait for the next look at the window.
set_tests_properties("test_backend.ReplayWindow.PlaysTheRunFromItsStartPausesAndEndsWithIt" PROPERTIES RUN_SERIAL TRUE)
