// Chip time against wall time. At the part's clock the board keeps chip
// time in step with the wall clock; at full speed it runs the CPU in slices
// as fast as the host allows. Either way a slice stays short enough that the
// board looks at its line and console between slices, so the debug wire is
// answered promptly. Times are nanoseconds of a monotonic clock.
#pragma once

#include <cstdint>

namespace vboard {

struct Pacing {
  uint64_t hz = 20'000'000;  // the part's system clock
  bool full_speed = false;
  bool anchored = false;     // wall0/cycles0 hold a matching pair
  int64_t wall0 = 0;
  uint64_t cycles0 = 0;
};

// The chip time to run up to now. Anchors first when the chip has been
// standing still; a host that falls behind by more than a moment drops the
// debt instead of racing to catch up.
uint64_t pace_target(Pacing& pacing, uint64_t cycles, int64_t now);
// The same for a chip that sleeps until its next event (HALT, STOP): chip
// time keeps step with the wall clock however long the board slept, as no
// work fell behind.
uint64_t idle_target(Pacing& pacing, uint64_t cycles, int64_t now);
// When chip time `cycles` is due on the wall clock (only while anchored).
int64_t wall_time_of(const Pacing& pacing, uint64_t cycles);
// How long the board may wait before the next slice: 0 at full speed (it
// only looks at its line and console), else until the next slice is due.
int64_t slice_wait(const Pacing& pacing, uint64_t cycles, int64_t now);
// The chip stood still (debug mode, HALT, ...): time restarts from the
// next run instead of being made up.
void stand_still(Pacing& pacing);

}  // namespace vboard
