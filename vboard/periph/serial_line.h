// One asynchronous serial line as either end sees it. A Shifter turns a frame
// into level changes at its own bit time; a Sampler watches a line and reads
// it in the middle of each of its own bit times, the way a UART receiver
// does after it has seen the falling edge of a start bit.
//
// The chip's UART and the host side of its line both use them, each with its
// own bit time, so when the program's baud rate differs from the host's the
// bytes garble exactly as they would on a real line (wrong bits, framing
// errors), instead of arriving by magic.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vboard/periph/wiring.h"

namespace vboard::periph {

// Line levels of one frame, bit 0 first: bit 0 is the start bit.
struct FrameBits {
  uint32_t levels = 0;
  int count = 0;
};

// Start bit, 8 data bits least significant first, an optional ninth bit
// (parity or the multiprocessor address flag) and 1 or 2 stop bits.
FrameBits make_frame(uint8_t data, bool has_ninth, bool ninth, int stop_bits);
// A break: `low_bits` bit times low, then the line returns high.
FrameBits break_frame(int low_bits);
inline bool frame_bit(const FrameBits& f, int i) { return (f.levels >> i) & 1; }
// Frame length in bits for a format: start + 8 + ninth + stops.
inline int frame_length(bool has_ninth, int stop_bits) { return 9 + has_ninth + stop_bits; }

struct Shifter {
  double bit_time = 0;  // in system clock cycles
  Time start = 0;       // when the start bit began
  FrameBits frame;
  int next = 0;         // next bit boundary to apply
  bool level = true;    // level on the line now (idle high)
  bool busy = false;
  Time next_event = never;  // kept by the functions below
};

void shifter_begin(Shifter& s, Time start, double bit_time, FrameBits frame);
// Time of bit boundary i of the frame (boundary `count` is its end).
Time shifter_boundary(const Shifter& s, int i);
// Time of the next level change or of the frame's end; never when idle.
inline Time shifter_next_event(const Shifter& s) { return s.next_event; }
// Applies the next level change or the frame's end if it is due at or before
// t, telling `out` of a level change. Returns the time of what it applied, or
// never. s.busy is false afterwards when the frame has ended.
Time shifter_step(Shifter& s, Time t, const LevelOut& out);
// Ends a frame at once; the line returns high (reported through `out`).
void shifter_abort(Shifter& s, Time t, const LevelOut& out);

struct Sampler {
  double bit_time = 0;  // in system clock cycles
  int count = 10;       // bits read per frame: start, data, ninth, first stop
  bool level = true;    // line level now
  bool busy = false;    // a start bit has been seen
  bool checked = false; // the start bit was still low at its middle
  Time start = 0;
  Time due = never;     // time of the frame's last sample
  std::vector<std::pair<Time, bool>> changes;  // line changes since start
};

// Callers deliver line changes in time order and take a due frame before they
// deliver any later change.
void sampler_line(Sampler& s, bool level, Time t);
// Time of the frame's last sample; never when no frame is being received.
inline Time sampler_due(const Sampler& s) { return s.due; }
// Reads the frame whose last sample is due and returns to looking for a start
// bit. False when the start bit was a glitch (high at its middle).
bool sampler_take(Sampler& s, FrameBits& frame);
// Drops a frame being received (receiver disabled).
void sampler_reset(Sampler& s);

}  // namespace vboard::periph
