// The board's TCP line on its own: each way a client leaves (its end of
// file after its last bytes, a reset, leaving while the next one connects)
// is reported exactly once, and the board's end of that connection is
// closed then, so the client sees its end too and nothing stays open.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/vboard/raw_port.h"
#include "vboard/tcp_link.h"

namespace {

using vboard::ClientEvent;

int connect_to(int tcp_port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(tcp_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, RawPort::patience_ms) == 1;
}

// Waits for a connection the listener has, as the board's loop would.
std::vector<ClientEvent> events_once_ready(vboard::TcpLine& line) {
  readable(line.listener);
  return vboard::tcp_client_events(line);
}

// Reads like the board's loop until the client has left (a read of 0);
// what came before it, and how many reads said "left".
struct Drained {
  std::string bytes;
  int left = 0;
};
Drained read_until_left(vboard::TcpLine& line) {
  Drained d;
  char buf[64];
  while (d.left == 0 && line.client >= 0 && readable(line.client)) {
    ssize_t got = vboard::tcp_read(line, buf, sizeof buf);
    if (got > 0) d.bytes.append(buf, size_t(got));
    if (got == 0) ++d.left;
  }
  // Asked again, the line has no client any more: nothing to read, no
  // second departure.
  for (int i = 0; i < 3; ++i) {
    ssize_t got = vboard::tcp_read(line, buf, sizeof buf);
    if (got == 0) ++d.left;
    EXPECT_TRUE(got < 0 && errno == EAGAIN) << "read " << i << " after the client left gave " << got;
  }
  return d;
}

bool fd_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

struct Listener {
  vboard::TcpLine line;
  Listener() {
    int base = free_tcp_port(1);
    setenv("EZ8_TCP_BASE", std::to_string(base - 3).c_str(), 1);
    EXPECT_EQ(vboard::open_tcp_line(3, line), "");
  }
  ~Listener() {
    vboard::close_tcp_line(line);
    unsetenv("EZ8_TCP_BASE");
  }
};

TEST(TcpLine, AClientsEndOfFileIsOneDepartureAndClosesTheBoardsEnd) {
  Listener l;
  int client = connect_to(l.line.tcp_port);
  ASSERT_GE(client, 0);
  EXPECT_EQ(events_once_ready(l.line), std::vector<ClientEvent>{ClientEvent::opened});
  int board_end = l.line.client;
  ASSERT_EQ(send(client, "ab", 2, 0), 2);
  shutdown(client, SHUT_WR);  // its end of file; it still listens
  Drained d = read_until_left(l.line);
  EXPECT_EQ(d.bytes, "ab");
  EXPECT_EQ(d.left, 1);
  EXPECT_EQ(l.line.client, -1);
  EXPECT_FALSE(fd_open(board_end));
  // The client sees the board's end closed.
  char byte;
  ASSERT_TRUE(readable(client));
  EXPECT_EQ(recv(client, &byte, 1, MSG_DONTWAIT), 0);
  EXPECT_TRUE(vboard::tcp_client_events(l.line).empty());
  close(client);
}

TEST(TcpLine, AResetIsOneDepartureToo) {
  Listener l;
  int client = connect_to(l.line.tcp_port);
  ASSERT_GE(client, 0);
  EXPECT_EQ(events_once_ready(l.line), std::vector<ClientEvent>{ClientEvent::opened});
  int board_end = l.line.client;
  ASSERT_EQ(send(client, "x", 1, 0), 1);
  linger abort_it{1, 0};  // close with a reset
  setsockopt(client, SOL_SOCKET, SO_LINGER, &abort_it, sizeof abort_it);
  close(client);
  Drained d = read_until_left(l.line);
  EXPECT_EQ(d.left, 1);
  EXPECT_EQ(l.line.client, -1);
  EXPECT_FALSE(fd_open(board_end));
}

// The first client leaves and the next connects before the board read its
// end: one departure, then the new client has the line.
TEST(TcpLine, AClientThatLeavesAsTheNextComesIsOneDepartureAndTheNextIsServed) {
  Listener l;
  int first = connect_to(l.line.tcp_port);
  ASSERT_GE(first, 0);
  EXPECT_EQ(events_once_ready(l.line), std::vector<ClientEvent>{ClientEvent::opened});
  close(first);
  int second = connect_to(l.line.tcp_port);
  ASSERT_GE(second, 0);
  std::vector<ClientEvent> seen = events_once_ready(l.line);
  EXPECT_EQ(seen, (std::vector<ClientEvent>{ClientEvent::closed, ClientEvent::opened}));
  ASSERT_EQ(send(second, "hi", 2, 0), 2);
  shutdown(second, SHUT_WR);
  Drained d = read_until_left(l.line);
  EXPECT_EQ(d.bytes, "hi");
  EXPECT_EQ(d.left, 1);
  close(second);
}

}  // namespace
