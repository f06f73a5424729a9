// Chip time against the wall clock, with the wall clock given.
#include "vboard/pacing.h"

#include <gtest/gtest.h>

namespace vboard {
namespace {

constexpr int64_t ms = 1'000'000;

TEST(Pacing, RealTimeFollowsTheWallClockInSlices) {
  Pacing p;  // 20 MHz
  EXPECT_EQ(pace_target(p, 5000, 1000 * ms), 5000u);  // anchors: nothing owed yet
  EXPECT_EQ(slice_wait(p, 5000, 1000 * ms), 10 * ms);
  EXPECT_EQ(pace_target(p, 5000, 1004 * ms), 5000u + 80'000);  // 4 ms at 20 MHz
  // Owed more than a slice: one slice at a time, and no waiting.
  EXPECT_EQ(pace_target(p, 5000, 1030 * ms), 5000u + 200'000);
  EXPECT_EQ(slice_wait(p, 205'000, 1030 * ms), 0);
  EXPECT_EQ(wall_time_of(p, 5000u + 20'000'000), 2000 * ms);
}

TEST(Pacing, AHostFallingBehindDropsTheDebtAndAStandStillRestarts) {
  Pacing p;
  pace_target(p, 0, 0);
  // 500 ms later the chip has only run 1 ms: the rest is not made up.
  EXPECT_EQ(pace_target(p, 20'000, 500 * ms), 20'000u);
  EXPECT_EQ(pace_target(p, 20'000, 501 * ms), 40'000u);
  stand_still(p);
  EXPECT_EQ(pace_target(p, 40'000, 900 * ms), 40'000u);
}

TEST(Pacing, FullSpeedRunsSlicesWithoutWaiting) {
  Pacing p;
  p.full_speed = true;
  uint64_t target = pace_target(p, 1000, 0);
  EXPECT_GT(target, 1000u);
  EXPECT_EQ(pace_target(p, target, 0) - target, target - 1000);
  EXPECT_EQ(slice_wait(p, target, 0), 0);
}

}  // namespace
}  // namespace vboard
