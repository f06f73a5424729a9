#include "vboard/periph/host_serial.h"

#include <algorithm>

namespace vboard::periph {

void host_set_baud(HostSerial& h, uint64_t clock_hz, uint32_t baud) {
  h.baud = baud;
  h.bit_time = double(clock_hz) / baud;
  h.rx.bit_time = h.bit_time;
  h.rx.count = frame_length(false, 1);
}

static void start_next(HostSerial& h, Time t) {
  if (h.tx.busy || h.to_chip.empty()) return;
  shifter_begin(h.tx, std::max(t, h.now), h.bit_time, h.to_chip.front());
  h.to_chip.pop_front();
}

void host_send(HostSerial& h, uint8_t byte, Time t) {
  h.to_chip.push_back(make_frame(byte, false, false, 1));
  start_next(h, t);
}

void host_send_break(HostSerial& h, int bit_times, Time t) {
  h.to_chip.push_back(break_frame(bit_times));
  start_next(h, t);
}

size_t host_pending(const HostSerial& h) { return h.to_chip.size() + (h.tx.busy ? 1 : 0); }

void host_line(HostSerial& h, bool level, Time t) {
  host_advance_to(h, t);
  sampler_line(h.rx, level, t);
}

Time host_next_event(const HostSerial& h) {
  return std::min(shifter_next_event(h.tx), sampler_due(h.rx));
}

void host_advance_to(HostSerial& h, Time t) {
  for (;;) {
    Time shift = shifter_next_event(h.tx), due = sampler_due(h.rx);
    Time next = std::min(shift, due);
    if (next > t) break;
    h.now = next;
    if (next == shift) {
      shifter_step(h.tx, next, h.line_out);
      start_next(h, next);
    } else {
      FrameBits f;
      if (sampler_take(h.rx, f) && h.attached)
        h.from_chip.push_back({next, uint8_t(f.levels >> 1), !frame_bit(f, f.count - 1)});
    }
  }
  h.now = std::max(h.now, t);
}

double host_baud_error(const HostSerial& h, double program_baud) {
  return (program_baud - h.baud) / h.baud;
}

}  // namespace vboard::periph
