#include "vboard/periph/serial_line.h"

#include <cmath>

namespace vboard::periph {

FrameBits make_frame(uint8_t data, bool has_ninth, bool ninth, int stop_bits) {
  FrameBits f;
  f.levels = uint32_t(data) << 1;  // bit 0: start bit, low
  f.count = 9;
  if (has_ninth) f.levels |= uint32_t(ninth) << f.count++;
  for (int i = 0; i < stop_bits; ++i) f.levels |= 1u << f.count++;
  return f;
}

FrameBits break_frame(int low_bits) {
  FrameBits f;
  f.count = low_bits + 1;
  f.levels = 1u << low_bits;
  return f;
}

static void find_next_event(Shifter& s);

void shifter_begin(Shifter& s, Time start, double bit_time, FrameBits frame) {
  s.bit_time = bit_time;
  s.start = start;
  s.frame = frame;
  s.next = 0;
  s.busy = true;
  find_next_event(s);
}

Time shifter_boundary(const Shifter& s, int i) {
  return s.start + static_cast<Time>(std::llround(i * s.bit_time));
}

// The level boundary i puts on the line: the frame's bit, or idle high at its end.
static bool level_after(const Shifter& s, int i) {
  return i < s.frame.count ? frame_bit(s.frame, i) : true;
}

// The next boundary that changes the level or ends the frame.
static int next_boundary(const Shifter& s) {
  int i = s.next;
  while (i < s.frame.count && level_after(s, i) == s.level) ++i;
  return i;
}

static void find_next_event(Shifter& s) {
  s.next_event = s.busy ? shifter_boundary(s, next_boundary(s)) : never;
}

Time shifter_step(Shifter& s, Time t, const LevelOut& out) {
  if (!s.busy) return never;
  int i = next_boundary(s);
  Time when = shifter_boundary(s, i);
  if (when > t) return never;
  bool level = level_after(s, i);
  bool changed = level != s.level;
  s.level = level;
  s.next = i + 1;
  if (i >= s.frame.count) s.busy = false;
  find_next_event(s);
  // Told last: the change may come back here (the host's line reaches the
  // UART, which catches up and moves the line the host listens to).
  if (changed) drive(out, level, when);
  return when;
}

void shifter_abort(Shifter& s, Time t, const LevelOut& out) {
  s.busy = false;
  s.next_event = never;
  if (!s.level) {
    s.level = true;
    drive(out, true, t);
  }
}

// Middle of bit i of the frame being received.
static Time sample_time(const Sampler& s, int i) {
  return s.start + static_cast<Time>(std::floor((i + 0.5) * s.bit_time));
}

static bool level_at(const Sampler& s, Time t) {
  bool level = false;  // the start bit's falling edge began the frame
  for (const auto& [when, value] : s.changes) {
    if (when > t) break;
    level = value;
  }
  return level;
}

void sampler_line(Sampler& s, bool level, Time t) {
  if (level == s.level) return;
  s.level = level;
  if (s.busy && !s.checked && t > sample_time(s, 0)) {
    // A start bit that did not last to its middle was a glitch: look again.
    s.checked = !level_at(s, sample_time(s, 0));
    if (!s.checked) sampler_reset(s);
  }
  if (s.busy) {
    s.changes.emplace_back(t, level);
  } else if (!level) {
    s.busy = true;
    s.checked = false;
    s.start = t;
    s.due = sample_time(s, s.count - 1);
    s.changes.clear();
  }
}

bool sampler_take(Sampler& s, FrameBits& frame) {
  frame = {};
  frame.count = s.count;
  for (int i = 0; i < s.count; ++i)
    frame.levels |= uint32_t(level_at(s, sample_time(s, i))) << i;
  sampler_reset(s);
  return !frame_bit(frame, 0);
}

void sampler_reset(Sampler& s) {
  s.busy = false;
  s.due = never;
  s.checked = false;
  s.changes.clear();
}

}  // namespace vboard::periph
