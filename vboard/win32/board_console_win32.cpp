// The console on Windows: the keys come from the layer's console (raw
// input, key events decoded as on every platform), and its code pages and
// modes are put back by it. The status line is CR, the text cut to the
// window's width, and blanks over what a longer line left; the screen keeps
// the console's own processing of CR and LF, so the board's other lines show
// as ever.
#include <windows.h>

#include <cstdio>

#include "layer/platform.h"
#include "vboard/board_console.h"
#include "vboard/host.h"
#include "vboard/win32/stdin_watch.h"

namespace vboard {
namespace {

HANDLE screen() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool is_console(HANDLE handle, DWORD& mode) { return GetConsoleMode(handle, &mode) != 0; }

void write_out(const std::string& text) {
  std::fflush(stdout);
  DWORD put = 0;
  WriteFile(screen(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

// The window's width, asked at every rewrite: the user may resize it.
int columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen(), &info)) return 80;
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? width : 80;
}

// The status line as shown: cut so that it never wraps.
std::string shown(const std::string& status) { return fit_columns(status, columns()); }

// Blanks over the rest of the last status line.
std::string padded(const std::string& text, const std::string& before) {
  return text + std::string(before.size() > text.size() ? before.size() - text.size() : 0, ' ');
}

}  // namespace

bool open_console(BoardConsole& console) {
  DWORD input_mode = 0, screen_mode = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!is_console(input, input_mode) || !is_console(screen(), screen_mode)) return false;
  layer::platform::console_start();
  SetConsoleMode(screen(), screen_mode);  // the layer's byte rules are not wanted here
  win32::control_handler_first();
  win32::watch_stdin(input);
  console.active = true;
  return true;
}

void close_console(BoardConsole& console) {
  if (!console.active) return;
  if (console.status_shown) write_out("\r\n");
  win32::watch_stdin(nullptr);
  layer::platform::console_restore();
  console.active = false;
}

int console_fd(const BoardConsole& console) { return console.active ? stdin_watch : -1; }

std::string read_keys(BoardConsole& console) {
  if (!console.active) return {};
  std::string keys;
  if (layer::platform::read_console(keys, 0) == layer::platform::Input::end) close_console(console);
  return keys;
}

void show_status(BoardConsole& console, const std::string& text) {
  if (!console.active || (console.status_shown && text == console.status)) return;
  std::string before = console.status_shown ? shown(console.status) : "";
  console.status = text;
  console.status_shown = true;
  std::string line = shown(text);
  write_out("\r" + padded(line, before) + "\r" + line);
}

void show_lines(BoardConsole& console, const std::string& text) {
  if (!console.active) return;
  std::string lines;
  for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_out("\r" + std::string(shown(console.status).size(), ' ') + "\r" + lines);
  console.status_shown = false;
  show_status(console, console.status);
}

}  // namespace vboard
