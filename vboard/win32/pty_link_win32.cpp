// Windows has no pseudo-terminals: every port is on loopback TCP (the
// options make --tcp the rule there and refuse --dir), so a pty line is
// never opened; these keep the one Line of every platform whole.
#include "vboard/pty_link.h"

#include <cerrno>

namespace vboard {

std::string open_pty_line(const std::string&, int port, PtyLine&) {
  return "COM" + std::to_string(port) + " cannot be a pseudo-terminal on Windows; the ports are on loopback TCP";
}
std::vector<ClientEvent> pty_client_events(const PtyLine&) { return {}; }
ssize_t pty_read(PtyLine&, char*, size_t) {
  errno = EAGAIN;
  return -1;
}
ssize_t pty_write(PtyLine&, const char*, size_t n) { return static_cast<ssize_t>(n); }
void pty_drop_unread(const PtyLine&) {}
int pty_unread_by_client(const PtyLine&) { return 0; }
void close_pty_line(PtyLine&) {}

}  // namespace vboard
