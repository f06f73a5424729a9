// Standard input when it is a pipe or a file: a thread reads it and holds
// the bytes, so the layer can wait for them with a time-out (a pipe has no
// handle that signals waiting bytes, and a read on it cannot be cut short).
#pragma once

#include <windows.h>

#include <string>

namespace layer::win32 {

// Starts the reading thread on handle (once).
void stdin_feed_start(HANDLE handle);
// Signalled while bytes or the end wait to be taken.
HANDLE stdin_feed_event();

enum class Feed { bytes, none, end };
// Appends the bytes read so far to into; end once the input has ended and
// every byte was taken.
Feed stdin_feed_take(std::string& into);

}  // namespace layer::win32
