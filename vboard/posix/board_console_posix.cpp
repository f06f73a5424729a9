// The console on POSIX: termios without canonical mode and echo, signals
// kept; the status line is CR, the text cut to the terminal's width, then
// erase to the end of the line.
#include "vboard/board_console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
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
  if (console.status_shown) write_out("\n");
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
  console.status_shown = true;
  write_out("\r" + fit_columns(text, columns()) + "\x1b[K");
}

void show_lines(BoardConsole& console, const std::string& text) {
  if (!console.active) return;
  write_out("\r\x1b[K" + text);
  console.status_shown = false;
  show_status(console, console.status);
}

}  // namespace vboard
