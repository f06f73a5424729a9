// Low latency asked on open and put back on every way out.
#include "layer/posix/low_latency.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <array>
#include <cstdlib>

namespace layer::posix {
namespace {

int kernel_get(int fd, serial_struct* info) { return ioctl(fd, TIOCGSERIAL, info); }
int kernel_set(int fd, const serial_struct* info) { return ioctl(fd, TIOCSSERIAL, info); }

// The ports whose flag this program set, read by a signal handler too: plain
// descriptors, -1 for a free slot. A program holds one port, rarely two.
std::array<volatile sig_atomic_t, 8> changed = {-1, -1, -1, -1, -1, -1, -1, -1};

bool put_back(int fd, const SerialInfoIo& io) {
  serial_struct info{};
  if (io.get(fd, &info) != 0) return false;
  info.flags &= ~ASYNC_LOW_LATENCY;
  return io.set(fd, &info) == 0;
}

void put_back_at_exit() { put_back_all_latency(); }

}  // namespace

SerialInfoIo kernel_serial_info() { return {kernel_get, kernel_set}; }

void ask_low_latency(int fd, const SerialInfoIo& io) {
  serial_struct info{};
  if (io.get(fd, &info) != 0 || (info.flags & ASYNC_LOW_LATENCY)) return;
  volatile sig_atomic_t* slot = nullptr;
  for (auto& entry : changed) {
    if (entry == -1) slot = &entry;
  }
  if (!slot) return;  // more ports than slots: leave this one as it is
  info.flags |= ASYNC_LOW_LATENCY;
  if (io.set(fd, &info) != 0) return;
  *slot = fd;
  static bool hooked = false;
  if (!hooked) hooked = std::atexit(put_back_at_exit) == 0;
}

void put_back_latency(int fd, const SerialInfoIo& io) {
  for (auto& entry : changed) {
    if (entry != fd) continue;
    put_back(fd, io);
    entry = -1;
  }
}

void put_back_all_latency() {
  for (auto& entry : changed) {
    if (entry == -1) continue;
    put_back(entry, kernel_serial_info());
    entry = -1;
  }
}

}  // namespace layer::posix
