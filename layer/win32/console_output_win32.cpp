// The console's byte rules on a Win32 screen buffer. The buffer is in raw
// output mode (no processed output), so the console itself shows every byte
// as a character and this file gives the five control bytes their effect.
#include <algorithm>
#include <string>

#include "layer/win32/win32.h"

namespace layer::win32 {
namespace {

bool buffer_info(HANDLE out, CONSOLE_SCREEN_BUFFER_INFO& info) {
  return GetConsoleScreenBufferInfo(out, &info) != 0;
}

void move_to(HANDLE out, int x, int y) {
  SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

// Printable bytes: the console wraps at the right edge and scrolls at the
// end of the buffer by itself (wrap-at-end-of-line mode).
void write_shown(HANDLE out, std::string_view run) {
  while (!run.empty()) {
    DWORD done = 0;
    auto size = static_cast<DWORD>(std::min<size_t>(run.size(), 8192));
    if (!WriteConsoleA(out, run.data(), size, &done, nullptr) || done == 0) return;
    run.remove_prefix(done);
  }
}

void line_feed(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(out, info)) return;
  int y = info.dwCursorPosition.Y;
  if (y + 1 < info.dwSize.Y) return move_to(out, 0, y + 1);
  // The last line of the buffer: the lines below the first move up one, and
  // the last becomes blank.
  SMALL_RECT below_first{0, 1, static_cast<SHORT>(info.dwSize.X - 1), static_cast<SHORT>(info.dwSize.Y - 1)};
  CHAR_INFO blank;
  blank.Char.AsciiChar = ' ';
  blank.Attributes = info.wAttributes;
  ScrollConsoleScreenBufferA(out, &below_first, nullptr, COORD{0, 0}, &blank);
  DWORD done = 0;
  auto width = static_cast<DWORD>(info.dwSize.X);
  FillConsoleOutputCharacterA(out, ' ', width, COORD{0, static_cast<SHORT>(y)}, &done);
  FillConsoleOutputAttribute(out, info.wAttributes, width, COORD{0, static_cast<SHORT>(y)}, &done);
  move_to(out, 0, y);
}

void tab(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(out, info)) return;
  int x = info.dwCursorPosition.X;
  int blanks = std::min(8 - x % 8, std::max(1, info.dwSize.X - x));
  write_shown(out, std::string(static_cast<size_t>(blanks), ' '));
}

void control(HANDLE out, char byte) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  switch (byte) {
    case '\a':
      Beep(1000, 250);
      return;
    case '\b':
      if (buffer_info(out, info) && info.dwCursorPosition.X > 0) {
        move_to(out, info.dwCursorPosition.X - 1, info.dwCursorPosition.Y);
      }
      return;
    case '\t':
      return tab(out);
    case '\n':
      return line_feed(out);
    case '\r':
      if (buffer_info(out, info)) move_to(out, 0, info.dwCursorPosition.Y);
      return;
  }
}

bool is_control(char byte) {
  return byte == '\a' || byte == '\b' || byte == '\t' || byte == '\n' || byte == '\r';
}

}  // namespace

void console_write(HANDLE out, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t run = 0;
    while (run < bytes.size() && !is_control(bytes[run])) ++run;
    write_shown(out, bytes.substr(0, run));
    if (run == bytes.size()) return;
    control(out, bytes[run]);
    bytes.remove_prefix(run + 1);
  }
}

void console_clear(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(out, info)) return;
  const SMALL_RECT& window = info.srWindow;
  auto width = static_cast<DWORD>(info.dwSize.X);
  DWORD done = 0;
  for (SHORT y = window.Top; y <= window.Bottom; ++y) {
    FillConsoleOutputCharacterA(out, ' ', width, COORD{0, y}, &done);
    FillConsoleOutputAttribute(out, info.wAttributes, width, COORD{0, y}, &done);
  }
  move_to(out, window.Left, window.Top);
}

int console_columns(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(out, info) || info.dwSize.X <= 0) return 80;
  return info.dwSize.X;
}

}  // namespace layer::win32
