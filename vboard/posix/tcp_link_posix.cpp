// The loopback listener and its one client.
#include "vboard/tcp_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "layer/tcp_port.h"

namespace vboard {
namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string listen_on(TcpLine& line, const std::string& name) {
  line.listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (line.listener < 0) return errno_text("cannot make a socket for " + name);
  // A board started again at once may bind while its last connection waits
  // out TIME_WAIT; a second listener on the address is still refused.
  int on = 1;
  setsockopt(line.listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(line.tcp_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string place = "127.0.0.1:" + std::to_string(line.tcp_port);
  if (bind(line.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EADDRINUSE) return errno_text("cannot listen on " + place);
    line.taken = true;
    return name + " (" + place + ") is served by another board; end that board first, or choose another " +
           line.option;
  }
  if (listen(line.listener, 4) != 0) return errno_text("cannot listen on " + place);
  return "";
}

// Without this, a client's one-byte frames would wait for the echo's
// acknowledgement (Nagle) and the echo for a delayed acknowledgement.
void set_up_client(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Reads and drops what waits, so that closing sends an orderly end of file
// rather than a reset (a reset may discard what the client has not read).
void drain(int fd) {
  char sink[4096];
  while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
}

// The client closed its end (or the connection broke), whether or not its
// last bytes have been read.
bool has_left(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace

std::string open_tcp_line(int port, TcpLine& line) {
  std::string name = "COM" + std::to_string(port);
  line.tcp_port = layer::tcp_port_of(port);
  if (line.tcp_port < 0) return name + " has " + layer::tcp_place_of(port);
  std::string reason = listen_on(line, name);
  if (!reason.empty()) close_tcp_line(line);
  return reason;
}

std::vector<ClientEvent> tcp_client_events(TcpLine& line) {
  std::vector<ClientEvent> seen;
  for (int fd; (fd = accept4(line.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
    // A client that leaves and another that comes at once: the one that
    // left may not have been read to its end yet. Its last bytes are
    // dropped, as a pty's are for a client that has gone.
    if (line.client >= 0 && has_left(line.client)) {
      close_fd(line.client);
      seen.push_back(ClientEvent::closed);
    }
    if (line.client >= 0) {
      close(fd);  // the port is in use
      continue;
    }
    set_up_client(fd);
    line.client = fd;
    seen.push_back(ClientEvent::opened);
  }
  return seen;
}

ssize_t tcp_read(TcpLine& line, char* bytes, size_t n) {
  if (line.client < 0) {
    errno = EAGAIN;
    return -1;
  }
  ssize_t got = recv(line.client, bytes, n, MSG_DONTWAIT);
  if (got > 0 || (got < 0 && errno != ECONNRESET && errno != ETIMEDOUT)) return got;
  close_fd(line.client);
  return 0;
}

ssize_t tcp_write(TcpLine& line, const char* bytes, size_t n) {
  if (line.client < 0) return static_cast<ssize_t>(n);
  ssize_t put = send(line.client, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (put < 0 && (errno == EPIPE || errno == ECONNRESET)) return static_cast<ssize_t>(n);
  return put;
}

int tcp_unread_by_client(const TcpLine& line) {
  int n = 0;
  if (line.client < 0 || ioctl(line.client, SIOCOUTQ, &n) != 0) return 0;
  return n;
}

void close_tcp_line(TcpLine& line) {
  if (line.client >= 0) {
    shutdown(line.client, SHUT_WR);
    drain(line.client);
  }
  close_fd(line.client);
  close_fd(line.listener);
}

}  // namespace vboard
