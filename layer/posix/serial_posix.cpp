// The serial port on POSIX: termios settings, exclusive use, and reads and
// writes that never hang the program beyond the times the layer gives.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "layer/clock.h"
#include "layer/console.h"
#include "layer/platform.h"
#include "layer/posix/low_latency.h"
#include "layer/posix/port_path.h"
#include "layer/posix/wait.h"
#include "layer/serial.h"

namespace layer {
namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};

constexpr std::array<Speed, 27> speeds = {{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {3000000, B3000000},
}};

bool speed_code(uint32_t baud, speed_t& code) {
  for (const Speed& speed : speeds) {
    if (speed.baud == baud) return code = speed.code, true;
  }
  return false;
}

tcflag_t data_bits_flag(int bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t parity_flags(char parity) {
  switch (parity) {
    case 'E': return PARENB;
    case 'O': return PARENB | PARODD;
    case 'M': return PARENB | CMSPAR | PARODD;
    case 'S': return PARENB | CMSPAR;
    default: return 0;
  }
}

// The device text's settings on a raw line: no flow control but the CTS
// output handshake, no parity checking, no translation of any byte.
bool configure(int fd, const DeviceSettings& settings) {
  termios t{};
  speed_t speed = B0;
  if (tcgetattr(fd, &t) != 0 || !speed_code(settings.baud, speed)) return false;
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= data_bits_flag(settings.data_bits) | parity_flags(settings.parity) | CLOCAL | CREAD;
  if (settings.stop_bits_x2 > 2) t.c_cflag |= CSTOPB;
  if (settings.cts_ms > 0) t.c_cflag |= CRTSCTS;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 10;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool entry_exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The names port n may have, in the order they are tried.
std::vector<std::string> port_candidates(int port, std::string_view dev_dir = "/dev") {
  std::vector<std::string> names = {"COM" + std::to_string(port)};
  for (const char* name : {"/ttyUSB", "/ttyACM", "/ttyS"})
    names.push_back(std::string(dev_dir) + name + std::to_string(port - 1));
  return names;
}

int failure_of(int error) {
  switch (error) {
    case ENOENT: case ENXIO: case ENODEV: return static_cast<int>(OpenFailure::no_such_port);
    case EACCES: case EPERM: case EROFS: return static_cast<int>(OpenFailure::no_permission);
    case EBUSY: return static_cast<int>(OpenFailure::in_use);
    default: return static_cast<int>(OpenFailure::refused);
  }
}

}  // namespace

std::string posix::port_device_path(int port, std::string_view dev_dir) {
  if (port < 1) return "";
  for (const std::string& path : port_candidates(port, dev_dir)) {
    if (entry_exists(path)) return path;
  }
  return "";
}

std::string serial_port_path(int port) { return posix::port_device_path(port); }

std::string port_lookup_text(int port) {
  std::string path = serial_port_path(port);
  if (path.empty()) {
    std::vector<std::string> names = port_candidates(port);
    std::string tried = "looked for " + names[0] + " in this folder";
    for (size_t i = 1; i < names.size(); ++i) tried += (i + 1 < names.size() ? ", " : " and ") + names[i];
    return tried;
  }
  if (path[0] != '/') path = "./" + path;  // the entry in the current folder
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? path + " -> " + std::string(target, static_cast<size_t>(n)) : path;
}

int adapter_latency_ms(int) { return -1; }

namespace platform {

int port_open(const std::string& path, const DeviceSettings& settings, Port& port) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure_of(errno);
  // Another program holding the port makes the open fail ("in use"). The
  // exclusive mode belongs to the line, not to this descriptor: it is only
  // taken back when this open set it, never from the program holding it.
  int failure = 0;
  if (!isatty(fd)) failure = static_cast<int>(OpenFailure::not_a_port);
  else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
    failure = static_cast<int>(OpenFailure::in_use);
  else if (!configure(fd, settings)) failure = static_cast<int>(OpenFailure::refused);
  if (failure != 0) {
    if (failure == static_cast<int>(OpenFailure::refused)) ioctl(fd, TIOCNXCL);
    close(fd);
    return failure;
  }
  int dtr = TIOCM_DTR;
  ioctl(fd, TIOCMBIS, &dtr);  // a pseudo-terminal has no DTR: the error is expected
  posix::ask_low_latency(fd);
  port = Port{};
  port.fd = fd;
  port.write_ms = settings.cts_ms > 0 ? settings.cts_ms : 1000;
  return 0;
}

// Bytes the line has not sent yet may wait for a CTS that never comes, and
// close() would wait for them (up to 30 s on many drivers): they get the
// write time to leave, then are dropped, so the end of a program never hangs.
// Only bytes still queued are dropped: on a pseudo-terminal a flush would
// also take back what was sent but not yet read by the far end.
void drain_output(const Port& port) {
  long long deadline = detail::deadline_after(port.write_ms);
  int queued = 0;
  while (ioctl(port.fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    if (detail::left_ms(deadline) == 0) {
      tcflush(port.fd, TCOFLUSH);
      return;
    }
    timespec step{0, 5'000'000};
    nanosleep(&step, nullptr);
  }
}

void port_close(Port& port) {
  if (port.fd < 0) return;
  drain_output(port);
  posix::put_back_latency(port.fd);
  ioctl(port.fd, TIOCNXCL);
  close(port.fd);
  port = Port{};
}

Wait port_wait(Port& port, int timeout_ms) {
  if (port.fd < 0 || port.gone) return Wait::gone;
  pollfd fd{port.fd, POLLIN, 0};
  // A wait without limit reads no keys, so a closed console would go
  // unnoticed and the program would hold the port with no one left to use
  // it: the console's hang-up ends it, as closing a console window does.
  bool endless = timeout_ms < 0;
  if (!posix::poll_until({&fd, 1}, timeout_ms, endless)) return Wait::timeout;
  if (endless && fd.revents == 0) end_program(0);
  if (fd.revents & POLLIN) return Wait::ready;
  port.gone = true;  // hung up or failed with nothing left to read
  return Wait::gone;
}

void port_read(Port& port, std::string& into, size_t n) {
  char buffer[4096];
  while (n > 0 && port.fd >= 0) {
    ssize_t got = read(port.fd, buffer, n < sizeof buffer ? n : sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    if (got <= 0) {
      port.gone = true;  // 0 or EIO: the line was hung up or unplugged
      return;
    }
    into.append(buffer, static_cast<size_t>(got));
    n -= static_cast<size_t>(got);
  }
}

// The CTS time bounds a line that holds the output, not a long text going
// out at the line's pace: every byte the port takes restarts it.
void port_write(Port& port, std::string_view bytes) {
  long long deadline = detail::deadline_after(port.write_ms);
  while (!bytes.empty() && port.fd >= 0) {
    ssize_t done = write(port.fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<size_t>(done));
      deadline = detail::deadline_after(port.write_ms);
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && errno != EAGAIN) return;  // a failed write is lost
    pollfd fd{port.fd, POLLOUT, 0};
    int left = detail::left_ms(deadline);
    if (left == 0 || !posix::poll_until({&fd, 1}, left, false)) return;  // held too long: dropped
  }
}

int port_waiting(const Port& port) {
  int count = 0;
  if (port.fd < 0 || ioctl(port.fd, FIONREAD, &count) != 0) return -1;
  return count;
}

void port_flush_input(Port& port) {
  if (port.fd >= 0) tcflush(port.fd, TCIFLUSH);
}

// tcsendbreak holds the line low for a quarter to half a second (Linux:
// 250 ms), hundreds of character times; a pseudo-terminal has no break and
// returns at once.
void port_break(Port& port) {
  if (port.fd >= 0) tcsendbreak(port.fd, 0);
}

}  // namespace platform
}  // namespace layer
