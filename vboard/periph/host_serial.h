// The far end of a UART's line: the host (a terminal program on vboard's
// second pseudo-terminal) at its own fixed baud rate, 8 data bits, no
// parity, 1 stop bit.
//
// Bytes from the host (host_send) leave one after the other at the host's
// line rate on `line_out`, which the chip connects to the UART's receive
// pin. The UART's transmit pin comes back through host_line; the host reads
// it with its own bit time and queues each byte with the chip time of its
// stop bit in from_chip. When the program's baud rate is not the host's, the
// bytes garble as on a real line; host_baud_error tells how far apart the two
// rates are, for a status line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "vboard/periph/serial_line.h"
#include "vboard/periph/wiring.h"

namespace vboard::periph {

struct HostByte {
  Time time;           // when the host had read the stop bit
  uint8_t byte;
  bool framing_error;  // the stop bit was low: a rate mismatch or a break
};

struct HostSerial {
  bool attached = true;   // nobody listens when false: bytes from the chip are dropped
  uint32_t baud = 9600;
  double bit_time = 0;    // system clocks per bit at `baud`
  LevelOut line_out;      // the host's transmit line
  std::deque<FrameBits> to_chip;
  Shifter tx;
  Sampler rx;
  std::deque<HostByte> from_chip;
  Time now = 0;
};

void host_set_baud(HostSerial& h, uint64_t clock_hz, uint32_t baud);
// Queues a byte; it starts at t or when the bytes before it have gone.
void host_send(HostSerial& h, uint8_t byte, Time t);
// Queues a break: the line low for `bit_times` bits.
void host_send_break(HostSerial& h, int bit_times, Time t);
// Bytes still waiting to leave, the one on the line included: a run loop
// reads the host only when this is small, so the host's flow control holds
// the rest.
size_t host_pending(const HostSerial& h);
// The chip's transmit pin changed level.
void host_line(HostSerial& h, bool level, Time t);
void host_advance_to(HostSerial& h, Time t);
Time host_next_event(const HostSerial& h);
// (program's rate - host's rate) / host's rate; beyond about 4 % bytes garble.
double host_baud_error(const HostSerial& h, double program_baud);

}  // namespace vboard::periph
