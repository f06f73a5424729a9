// vboard's own console while it runs in the foreground of a terminal: single
// keys without Enter (Ctrl+C still ends the board), one status line that is
// rewritten in place, and below it the board's displays (its LCDs and
// digits), redrawn only when they change. Lines the board prints go above
// the status line, which with the displays then follows them. Every line
// is cut to the terminal's width, so none wraps and the cursor always
// finds the status line again. Anything else (stdin or stdout not a terminal, the
// board started in the background) leaves the console off, and the board
// runs exactly as without it.
//
// The terminal settings are restored by close_console(), which the program
// calls on every way out; SIGINT and friends (Windows: the console's control
// events) only set the stop flag, so the program always gets there.
// posix/board_console_posix.cpp uses termios; win32/board_console_win32.cpp
// takes the keys from the layer's console, as the other programs do.
#pragma once

#include <string>
#include <vector>

namespace vboard {

struct BoardConsole {
  bool active = false;
  std::string status;   // the status line as last shown
  bool status_shown = false;  // the status line and the lines below it are on the screen
  std::vector<std::string> below;  // the lines below the status line as last shown
};

// Takes the console if it is a foreground terminal. Returns whether it did.
bool open_console(BoardConsole& console);
void close_console(BoardConsole& console);
// What to wait on for keys (a Watch's fd, host.h), -1 when the console is off.
int console_fd(const BoardConsole& console);
// The keys typed since the last call (empty when none). A console that
// fails (the terminal went away) turns itself off.
std::string read_keys(BoardConsole& console);
// Rewrites the status line when its text changed, cut to the terminal's
// width so that it never wraps onto a second line (which the next rewrite
// would leave behind).
void show_status(BoardConsole& console, const std::string& text);
// Rewrites the lines below the status line when they changed (their count
// stays: they are the board's displays).
void show_below(BoardConsole& console, const std::vector<std::string>& lines);
// Prints lines above the status line, which then follows them.
void show_lines(BoardConsole& console, const std::string& text);

// The text's first columns - 1 characters (UTF-8: a character is its
// bytes), leaving the last column free: a terminal that wraps at once
// (Windows) or on the next character (xterm) never starts a new line.
// Both halves cut the status line with it.
std::string fit_columns(const std::string& text, int columns);

}  // namespace vboard
