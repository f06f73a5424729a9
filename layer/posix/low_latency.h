// Low latency on a USB serial adapter (Linux).
//
// A USB adapter holds a short packet until its latency timer runs out (an
// FTDI chip: 16 ms by default), and the flash writer waits for the echo of
// every byte: each byte would cost the whole timer. Asking the driver for
// ASYNC_LOW_LATENCY (which any user may) makes an FTDI driver set its timer
// to 1 ms. The setting outlives the process, so the flag is put back when
// the port is closed, and on the ways out that close nothing (a second
// Ctrl+C, a crash). A pseudo-terminal, or a driver without the setting,
// refuses the request: that is normal and changes nothing.
#pragma once

#include <linux/serial.h>

namespace layer::posix {

// The driver's serial settings (TIOCGSERIAL / TIOCSSERIAL): 0 on success,
// like the ioctls. A seam, so the tests can play the driver.
struct SerialInfoIo {
  int (*get)(int fd, serial_struct* info);
  int (*set)(int fd, const serial_struct* info);
};
SerialInfoIo kernel_serial_info();

// Sets the low-latency flag when the driver allows it and it is not set
// yet, and remembers to clear it again; everything else stays as it was.
void ask_low_latency(int fd, const SerialInfoIo& io = kernel_serial_info());
// Clears the flag again if ask_low_latency set it on fd.
void put_back_latency(int fd, const SerialInfoIo& io = kernel_serial_info());
// put_back_latency for every port still open; safe in a signal handler.
void put_back_all_latency();

}  // namespace layer::posix
