// A raw client of one of the board's ports, for tests: bytes sent as they
// are, and what arrives awaited with a patience that only runs out on a
// real hang.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

struct RawPort {
  static constexpr int patience_ms = 20000;
  int fd = -1;
  std::string got;  // received and not yet taken

  explicit RawPort(const std::string& path) {
    fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
  }
  ~RawPort() { if (fd >= 0) close(fd); }
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  bool send(const std::string& bytes) {
    return write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }
  // Everything received once it holds n bytes; what came when it does not.
  std::string received(size_t n) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t r = read(fd, buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, size_t(r));
    }
    return got;
  }
  // The next n bytes, taken; "" when they do not come.
  std::string take(size_t n) {
    if (received(n).size() < n) return "";
    std::string out = got.substr(0, n);
    got.erase(0, n);
    return out;
  }
  // Sends a debugger frame byte by byte, each after its echo; returns the
  // answer of `answers` bytes.
  std::string frame(const std::string& bytes, size_t answers = 0) {
    for (char b : bytes)
      if (!send(std::string(1, b)) || take(1) != std::string(1, b)) return "no echo";
    return take(answers);
  }
};
