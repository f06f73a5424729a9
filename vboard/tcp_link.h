// The board's end of a port on loopback TCP, for programs that cannot open
// a pseudo-terminal: the Windows programs, on Windows beside WSL2 or under
// Wine; and every port of vboard.exe, which has no ptys (posix/ and win32/
// halves). A listener on 127.0.0.1 at the port's TCP number (layer/tcp_port.h).
//
// A connection is a client opening the port (the break a host sends when it
// connects); end of file or a reset is the client leaving. One client at a
// time: a second connection is accepted and closed at once, which that
// client takes as "in use". The bound listener is the board's claim on the
// port: a bind refused because the address is in use means another board
// serves the port. Segments go out at once (TCP_NODELAY): the debugger's
// frames are a byte and its echo at a time, and Nagle's algorithm against
// delayed acknowledgements would hold every echo for tens of milliseconds.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "vboard/client_event.h"

namespace vboard {

struct TcpLine {
  int listener = -1;
  int client = -1;     // the connected client; -1 while none
  int tcp_port = 0;    // e.g. 25803
  bool taken = false;  // open_tcp_line refused: the address is another's
  std::string option = "--port";  // the option naming this port, for messages
};

// Listens for port n's client. "" on success, else a one-line reason; on
// failure nothing stays open. taken is set when another program (a board)
// has the address.
std::string open_tcp_line(int port, TcpLine& line);
// Connections and departures since the last call: accepts the clients that
// wait (turning away all but the first).
std::vector<ClientEvent> tcp_client_events(TcpLine& line);
// Like read(2) on the client: > 0 bytes; 0 when the client has left (its
// end of file or reset; the connection is closed then); -1 with errno.
ssize_t tcp_read(TcpLine& line, char* bytes, size_t n);
// Like write(2); with no client, or one that has gone, the bytes are
// dropped (its departure is seen by the next read).
ssize_t tcp_write(TcpLine& line, const char* bytes, size_t n);
// Bytes sent that have not reached the client's side yet.
int tcp_unread_by_client(const TcpLine& line);
void close_tcp_line(TcpLine& line);

}  // namespace vboard
