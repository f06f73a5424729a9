// The console on Windows: the keys come from the layer's console (raw
// input, key events decoded as on every platform), and its code pages and
// modes are put back by it. The status line is CR, the text, and blanks over
// what a longer line left; the screen keeps the console's own processing of
// CR and LF, so the board's other lines show as ever. The lines below the
// status line are drawn going down from it, each filled with blanks to the
// window's width, and the cursor is put back at the status line's end.
#include <windows.h>

#include <algorithm>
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

CONSOLE_SCREEN_BUFFER_INFO screen_info() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(screen(), &info);
  return info;
}

// The columns a line may fill without wrapping, asked at every rewrite:
// the user may resize the window.
size_t columns() {
  SMALL_RECT window = screen_info().srWindow;
  int width = window.Right - window.Left + 1;
  return width > 1 ? size_t(width - 1) : 79;
}

// A line cut to the window and blanks over whatever was there.
std::string filled(const std::string& line) {
  size_t width = columns();
  std::string text = fit_columns(line, int(width) + 1);
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// The status line and the lines below it, from the status line's start;
// the cursor ends at the status line's end.
void draw_block(const BoardConsole& console) {
  std::string text = "\r";
  text += filled(console.status);
  for (const std::string& line : console.below) {
    text += "\r\n";
    text += filled(line);
  }
  write_out(text);
  COORD at = screen_info().dwCursorPosition;
  at.X = SHORT(std::min(console.status.size(), columns()));
  at.Y = SHORT(at.Y - SHORT(console.below.size()));
  SetConsoleCursorPosition(screen(), at);
}

// Blanks over the status line and the lines below, the cursor at the
// status line's start.
void erase_block(const BoardConsole& console) {
  COORD at = screen_info().dwCursorPosition;
  at.X = 0;
  DWORD done = 0;
  DWORD cells = DWORD(columns() + 1) * DWORD(console.below.size() + 1);
  FillConsoleOutputCharacterA(screen(), ' ', cells, at, &done);
  SetConsoleCursorPosition(screen(), at);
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
  if (console.status_shown) {
    std::string past;  // past the lines below
    for (size_t n = 0; n <= console.below.size(); ++n) past += "\r\n";
    write_out(past);
  }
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
  console.status = text;
  if (console.status_shown) {
    std::string line = filled(text);
    write_out("\r" + line + "\r" + line.substr(0, std::min(text.size(), line.size())));
  } else {
    draw_block(console);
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
  if (lines.size() < console.below.size()) erase_block(console);
  console.below = lines;
  draw_block(console);
}

void show_lines(BoardConsole& console, const std::string& text) {
  if (!console.active) return;
  std::string lines;
  for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  if (console.status_shown) erase_block(console);
  write_out(lines);
  draw_block(console);
  console.status_shown = true;
}

}  // namespace vboard
