// Standard input on Windows has no socket to wait on beside the line's: its
// owner (the run's standard input line, or the board's console) names the
// handle that is signalled while it has something, and wait_ready() looks at
// it for the Watch of stdin_watch.
#pragma once

#include <windows.h>

namespace vboard::win32 {

// null: nothing to look at (the Watch is never ready).
void watch_stdin(HANDLE signalled);
// Puts the board's control handler in front of any installed after it (the
// console layer's), so Ctrl+C and a closed window stop the board rather
// than end the program where it stands.
void control_handler_first();

}  // namespace vboard::win32
