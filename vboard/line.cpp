// The transports behind one set of calls.
#include "vboard/line.h"

#include <cerrno>

namespace vboard {

std::string open_line(Transport transport, const std::string& dir, int port, const std::string& option,
                      Line& line) {
  line.transport = transport;
  line.pty.option = line.tcp.option = option;
  switch (transport) {
    case Transport::tcp: return open_tcp_line(port, line.tcp);
    case Transport::pty: return open_pty_line(dir, port, line.pty);
    case Transport::stdio: open_stdio_line(line.stdio); return "";
    case Transport::none: return "";
  }
  return "";
}

bool line_taken(const Line& line) {
  if (line.transport == Transport::tcp) return line.tcp.taken;
  return line.transport == Transport::pty && line.pty.holder != 0;
}

std::string line_place(const Line& line) {
  switch (line.transport) {
    case Transport::pty: return line.pty.slave_path;
    case Transport::tcp: return "127.0.0.1:" + std::to_string(line.tcp.tcp_port);
    case Transport::stdio: return "standard input/output";
    case Transport::none: return "";
  }
  return "";
}

int input_fd(const Line& line) {
  switch (line.transport) {
    case Transport::pty: return line.pty.master;
    case Transport::tcp: return line.tcp.client;
    case Transport::stdio: return line.stdio.in;
    case Transport::none: return -1;
  }
  return -1;
}

int output_fd(const Line& line) {
  return line.transport == Transport::stdio ? line.stdio.out : input_fd(line);
}

// Standard input/output and none have no clients coming and going.
int watch_fd(const Line& line) {
  if (line.transport == Transport::tcp) return line.tcp.listener;
  return line.transport == Transport::pty ? line.pty.open_watch : -1;
}

std::vector<ClientEvent> client_events(Line& line) {
  if (line.transport == Transport::tcp) return tcp_client_events(line.tcp);
  return line.transport == Transport::pty ? pty_client_events(line.pty) : std::vector<ClientEvent>{};
}

LineRead line_read(Line& line, char* bytes, size_t n) {
  LineRead got;
  ssize_t r = 0;
  switch (line.transport) {
    case Transport::pty: r = pty_read(line.pty, bytes, n); break;
    case Transport::tcp: r = tcp_read(line.tcp, bytes, n); break;
    case Transport::stdio: r = stdio_read(line.stdio, bytes, n); break;
    case Transport::none: break;
  }
  if (r > 0) got.size = static_cast<size_t>(r);
  else if (r == 0) got.client_left = line.transport == Transport::tcp;
  else if (errno != EAGAIN && errno != EINTR) got.error = errno;
  return got;
}

ssize_t line_write(Line& line, const char* bytes, size_t n) {
  ssize_t w = 0;
  switch (line.transport) {
    case Transport::pty: w = pty_write(line.pty, bytes, n); break;
    case Transport::tcp: w = tcp_write(line.tcp, bytes, n); break;
    case Transport::stdio: return stdio_write(line.stdio, bytes, n);
    case Transport::none: return static_cast<ssize_t>(n);
  }
  return w < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : w;
}

void drop_unread(Line& line) {
  // A TCP client's unread bytes leave with its connection.
  if (line.transport == Transport::pty) pty_drop_unread(line.pty);
}

int unread_by_client(const Line& line) {
  if (line.transport == Transport::tcp) return tcp_unread_by_client(line.tcp);
  return line.transport == Transport::pty ? pty_unread_by_client(line.pty) : 0;
}

void close_line(Line& line) {
  switch (line.transport) {
    case Transport::pty: close_pty_line(line.pty); break;
    case Transport::tcp: close_tcp_line(line.tcp); break;
    case Transport::stdio: close_stdio_line(line.stdio); break;
    case Transport::none: break;
  }
}

}  // namespace vboard
