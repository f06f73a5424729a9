// The console on POSIX: termios without canonical mode and echo, signals
// kept; the status line is CR, the text cut to the terminal's width, then
// erase to the end of the line.
// The lines below it are drawn going down from it, and the cursor goes back
// up to its end (CSI n A), so a status change rewrites one line only.
#include "vboard/board_console.h"

#include <cerrno>
#include <sys/ioctl.h>

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace vboard {
namespace {

termios saved{};  // the user's terminal settings while the console is taken

bool foreground_terminal() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Asked at every rewrite: the user may have resized the window.
int columns() {
  winsize size{};
  return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

void write_out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// A line as it fits the terminal without wrapping: a wrapped line would
// leave the cursor on a row the next rewrite does not expect.
std::string fitted(const std::string& line) { return fit_columns(line, columns()); }

// The status line and the lines below it, from the status line's start;
// the cursor ends at the status line's end.
std::string block(const BoardConsole& console) {
  std::string status = fitted(console.status);
  std::string text = "\r" + status + "\x1b[K";
  for (const std::string& line : console.below) text += "\n\r" + fitted(line) + "\x1b[K";
  if (!console.below.empty()) text += "\x1b[" + std::to_string(console.below.size()) + "A\r" + status;
  return text;
}

}  // namespace

bool open_console(BoardConsole& console) {
  if (!foreground_terminal() || tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  // Sent to the background later, the board reads no keys rather than stop.
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
  console.active = true;
  return true;
}

void close_console(BoardConsole& console) {
  if (!console.active) return;
  if (console.status_shown) write_out(std::string(console.below.size() + 1, '\n'));  // past the lines below
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  console.active = false;
}

int console_fd(const BoardConsole& console) { return console.active ? STDIN_FILENO : -1; }

std::string read_keys(BoardConsole& console) {
  if (!console.active) return {};
  char buf[64];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) close_console(console);
  return {};
}

void show_status(BoardConsole& console, const std::string& text) {
  if (!console.active || (console.status_shown && text == console.status)) return;
  console.status = text;
  if (!console.status_shown) {
    write_out(block(console));
  } else {
    std::string line = fitted(text);  // appended in place: g++ 12 -O2 misreads "\r" + line
    line.insert(0, 1, '\r');
    write_out(line.append("\x1b[K"));
  }
  console.status_shown = true;
}

void show_below(BoardConsole& console, const std::vector<std::string>& lines) {
  if (!console.active) return;
  if (!console.status_shown) {  // the first status line draws them
    console.below = lines;
    return;
  }
  if (lines == console.below) return;
  // Fewer lines than before: erase to the screen's end.
  std::string erase = lines.size() < console.below.size() ? "\r\x1b[J" : "";
  console.below = lines;
  write_out(erase + block(console));
}

// The status line and the lines below go (CSI J erases to the screen's
// end), the text takes their place, and they follow it again.
void show_lines(BoardConsole& console, const std::string& text) {
  if (!console.active) return;
  write_out("\r\x1b[J" + text + block(console));
  console.status_shown = true;
}

}  // namespace vboard
