// Pacing in slices: at most slice_ns of chip time per run, at most
// max_lag_ns behind the wall clock.
#include "vboard/pacing.h"

#include <algorithm>

namespace vboard {
namespace {

constexpr int64_t second = 1'000'000'000;
constexpr int64_t slice_ns = 10'000'000;    // 10 ms of chip time per slice
constexpr int64_t max_lag_ns = 100'000'000;  // more behind than this is dropped
constexpr uint64_t full_speed_slice = 2'000'000;  // cycles between looks at the line

uint64_t cycles_in(const Pacing& p, int64_t ns) {
  return static_cast<uint64_t>(static_cast<__int128>(ns) * p.hz / second);
}

void anchor(Pacing& p, uint64_t cycles, int64_t now) {
  p.anchored = true;
  p.wall0 = now;
  p.cycles0 = cycles;
}

}  // namespace

uint64_t pace_target(Pacing& p, uint64_t cycles, int64_t now) {
  if (p.full_speed) return cycles + full_speed_slice;
  if (!p.anchored || wall_time_of(p, cycles) < now - max_lag_ns) anchor(p, cycles, now);
  uint64_t due = p.cycles0 + cycles_in(p, now - p.wall0);
  return std::min(due, cycles + cycles_in(p, slice_ns));
}

uint64_t idle_target(Pacing& p, uint64_t cycles, int64_t now) {
  if (p.full_speed || !p.anchored) return pace_target(p, cycles, now);
  return std::max(cycles, p.cycles0 + cycles_in(p, now - p.wall0));
}

int64_t wall_time_of(const Pacing& p, uint64_t cycles) {
  int64_t since = static_cast<int64_t>(static_cast<__int128>(cycles - p.cycles0) * second / p.hz);
  return p.wall0 + since;
}

int64_t slice_wait(const Pacing& p, uint64_t cycles, int64_t now) {
  if (p.full_speed) return 0;
  if (!p.anchored) return 0;
  int64_t due = wall_time_of(p, cycles + cycles_in(p, slice_ns));
  return std::max<int64_t>(0, due - now);
}

void stand_still(Pacing& p) { p.anchored = false; }

}  // namespace vboard
