// The loopback listener and its one client on Winsock. The listener takes
// its address exclusively (SO_EXCLUSIVEADDRUSE): on Windows, SO_REUSEADDR
// would let a second board take over the first one's port.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>

#include "layer/tcp_port.h"
#include "vboard/tcp_link.h"

namespace vboard {
namespace {

bool winsock_started() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET as_socket(int fd) { return static_cast<SOCKET>(fd); }

std::string error_text(const std::string& what) { return what + ": Winsock error " + std::to_string(WSAGetLastError()); }

void close_fd(int& fd) {
  if (fd >= 0) closesocket(as_socket(fd));
  fd = -1;
}

void set_non_blocking(SOCKET s) {
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
}

std::string listen_on(TcpLine& line, const std::string& name) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return error_text("cannot make a socket for " + name);
  line.listener = static_cast<int>(s);
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  set_non_blocking(s);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(line.tcp_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string place = "127.0.0.1:" + std::to_string(line.tcp_port);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = WSAGetLastError();
    if (error != WSAEADDRINUSE && error != WSAEACCES) return error_text("cannot listen on " + place);
    line.taken = true;
    return name + " (" + place + ") is served by another board; end that board first, or choose another " +
           line.option;
  }
  if (listen(s, 4) != 0) return error_text("cannot listen on " + place);
  return "";
}

// Segments go out at once: see tcp_link.h.
void set_up_client(SOCKET s) {
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  set_non_blocking(s);
}

// Reads and drops what waits, so that closing sends an orderly end rather
// than a reset.
void drain(SOCKET s) {
  char sink[4096];
  while (recv(s, sink, sizeof sink, 0) > 0) {
  }
}

// The client closed its end (or the connection broke).
bool has_left(SOCKET s) {
  WSAPOLLFD p{s, POLLRDNORM, 0};
  if (WSAPoll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  char byte;
  return recv(s, &byte, 1, MSG_PEEK) == 0;
}

}  // namespace

std::string open_tcp_line(int port, TcpLine& line) {
  std::string name = "COM" + std::to_string(port);
  line.tcp_port = layer::tcp_port_of(port);
  if (line.tcp_port < 0) return name + " has " + layer::tcp_place_of(port);
  if (!winsock_started()) return "cannot listen for " + name + ": Winsock does not start";
  std::string reason = listen_on(line, name);
  if (!reason.empty()) close_tcp_line(line);
  return reason;
}

std::vector<ClientEvent> tcp_client_events(TcpLine& line) {
  std::vector<ClientEvent> seen;
  for (SOCKET s; (s = accept(as_socket(line.listener), nullptr, nullptr)) != INVALID_SOCKET;) {
    // A client that leaves and another that comes at once: the one that
    // left is dropped with its last bytes.
    if (line.client >= 0 && has_left(as_socket(line.client))) {
      close_fd(line.client);
      seen.push_back(ClientEvent::closed);
    }
    if (line.client >= 0) {
      closesocket(s);  // the port is in use
      continue;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    set_up_client(s);
    line.client = static_cast<int>(s);
    seen.push_back(ClientEvent::opened);
  }
  return seen;
}

ssize_t tcp_read(TcpLine& line, char* bytes, size_t n) {
  errno = EAGAIN;
  if (line.client < 0) return -1;
  int got = recv(as_socket(line.client), bytes, static_cast<int>(n), 0);
  if (got > 0) return got;
  if (got < 0) {
    int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAEINTR) return -1;
    if (error != WSAECONNRESET && error != WSAECONNABORTED && error != WSAETIMEDOUT) {
      errno = EIO;
      return -1;
    }
  }
  close_fd(line.client);
  return 0;
}

ssize_t tcp_write(TcpLine& line, const char* bytes, size_t n) {
  if (line.client < 0) return static_cast<ssize_t>(n);
  int put = send(as_socket(line.client), bytes, static_cast<int>(n), 0);
  if (put >= 0) return put;
  int error = WSAGetLastError();
  if (error == WSAEWOULDBLOCK || error == WSAEINTR) {
    errno = EAGAIN;
    return -1;
  }
  // A client that has gone: its departure is seen by the next read.
  if (error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN) return static_cast<ssize_t>(n);
  errno = EIO;
  return -1;
}

// Winsock cannot tell what the client has not read yet: a hang-up then
// waits only the board's settle time.
int tcp_unread_by_client(const TcpLine&) { return 0; }

void close_tcp_line(TcpLine& line) {
  if (line.client >= 0) {
    shutdown(as_socket(line.client), SD_SEND);
    drain(as_socket(line.client));
  }
  close_fd(line.client);
  close_fd(line.listener);
}

}  // namespace vboard
