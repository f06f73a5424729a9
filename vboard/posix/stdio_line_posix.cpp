// Standard input and output as a line.
#include "vboard/stdio_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vboard {

void open_stdio_line(StdioLine& line) {
  line.in = STDIN_FILENO;
  line.out = STDOUT_FILENO;
  line.ended = false;
}

ssize_t stdio_read(StdioLine& line, char* bytes, size_t n) {
  if (line.in < 0) return 0;
  pollfd p{line.in, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return 0;  // nothing now (a regular file is always ready)
  ssize_t got = read(line.in, bytes, n);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  // Its end, or a failure that would repeat: either way nothing more comes.
  line.in = -1;
  line.ended = true;
  return 0;
}

ssize_t stdio_write(StdioLine& line, const char* bytes, size_t n) {
  if (line.out < 0) return static_cast<ssize_t>(n);
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(line.out, bytes + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && errno == EAGAIN) {
      pollfd p{line.out, POLLOUT, 0};  // a descriptor someone made non-blocking
      poll(&p, 1, -1);
    } else if (w < 0 && errno != EINTR) {
      line.out = -1;
      return -1;
    }
  }
  return static_cast<ssize_t>(n);
}

void close_stdio_line(StdioLine& line) {
  line.in = -1;
  line.out = -1;
}

}  // namespace vboard
