// The board's end of the serial line: a pseudo-terminal whose slave is
// linked as COMn in a directory, so the programs open it as port n.
//
// open_pty_line() first claims the port: a lock file beside the link (.COMn.lock,
// flock'ed for the board's life, holding its pid) says which board made the
// link. While that board runs, the port is refused; once it is gone, even by
// a crash (the kernel drops its lock), its link may be replaced. Then it
// creates the pty (raw, 8 bits), keeps one slave descriptor of its own so the
// line and its settings stay while clients open and close the port, and makes
// the link. An existing COMn is replaced only when it is a symbolic link that
// is dangling or points at a pseudo-terminal (a leftover of an earlier run);
// anything else is refused. close_pty_line() removes the link only if it still
// points at this pty, so a later board's link survives.
//
// Clients opening and closing the port are reported (inotify on the slave).
// The kernel keeps what the board wrote and no client read across a client's
// close and the next client's open, and a new client may read it before the
// board sees the open: so the board drops it when a client leaves, and
// writes nothing while no client has the port.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "vboard/client_event.h"

namespace vboard {

struct PtyLine {
  int master = -1;
  int keep_slave = -1;
  int open_watch = -1;     // inotify: readable when a client opens or closes the port
  int claim = -1;          // the flock'ed lock file
  std::string slave_path;  // e.g. /dev/pts/7
  std::string link_path;   // e.g. ./COM3
  std::string claim_path;  // e.g. ./.COM3.lock
  long holder = 0;         // open_pty_line refused: the pid of the board holding the port
  std::string option = "--port";  // the option naming this port, for messages
};

// "" on success, else a one-line reason; on failure nothing stays open.
// holder is set when the port belongs to another board that still runs.
std::string open_pty_line(const std::string& dir, int port, PtyLine& line);

// Opens and closes of the port by clients since the last call, in order.
std::vector<ClientEvent> pty_client_events(const PtyLine& line);
// Like read(2) and write(2) on the board's end, without waiting.
ssize_t pty_read(PtyLine& line, char* bytes, size_t n);
ssize_t pty_write(PtyLine& line, const char* bytes, size_t n);
// Drops what the board wrote that no client has read.
void pty_drop_unread(const PtyLine& line);
// Bytes written by the board that the client has not read yet.
int pty_unread_by_client(const PtyLine& line);
void close_pty_line(PtyLine& line);

}  // namespace vboard
