// What vboard needs of the system besides its lines and console: the
// monotonic clock, sleeping to a moment, the stop requests (Ctrl+C, a
// terminal closed, SIGTERM; on POSIX also SIGUSR1, the reset button) and one
// wait on every descriptor the board serves. posix/host_posix.cpp and
// win32/host_win32.cpp implement it; the build picks one. Nothing here
// prints.
#pragma once

#include <csignal>
#include <cstdint>
#include <span>

namespace vboard {

using Ns = int64_t;

// Nanoseconds on a clock that never steps back.
Ns now_ns();
// Sleeps until the moment on now_ns()'s clock (at once when it has passed).
void sleep_until(Ns moment);
// Sharpens the system's timers for a paced line (POSIX: the timer slack;
// Windows: the 1 ms timer period). Once, at start.
void sharpen_timers();
int process_id();

// True where ports can be pseudo-terminals linked as COMn; elsewhere every
// port is on loopback TCP.
bool have_ptys();
bool stdout_is_terminal();

// From now on a stop request sets stop (to SIGINT for Ctrl+C, to SIGTERM or
// SIGHUP otherwise; a closed window is SIGTERM) and the reset button sets
// reset; both are taken only
// while wait_ready() waits, so a stop never lands half-way through a frame
// or an image write.
void take_stop_requests(volatile sig_atomic_t& stop, volatile sig_atomic_t& reset);

// A descriptor to wait on. POSIX: a file descriptor. Windows: a socket, or
// stdin_watch for standard input (a pipe or file read by a thread, or the
// console's keys). -1 leaves the entry out.
struct Watch {
  int fd = -1;
  bool write = false;  // wait for room to write rather than bytes to read
  bool ready = false;  // set by wait_ready
};
constexpr int stdin_watch = 0;

// Waits until a watch is ready, a stop request or the reset button comes,
// or wait passes (-1: no limit).
void wait_ready(std::span<Watch> watches, Ns wait);

}  // namespace vboard
