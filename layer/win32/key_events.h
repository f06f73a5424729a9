// Win32 console key events turned into the bytes a terminal sends for the
// same keys, so that one key decoder (layer/keys.h) serves both platforms:
// a character key gives its byte, a key without a character the VT/xterm
// sequence that decodes to its extended code, Shift, Ctrl and Alt included.
#pragma once

#include <cstdint>
#include <string>

namespace layer::win32 {

// The fields of a console key event that matter here.
struct KeyEvent {
  bool down = true;
  uint16_t virtual_key = 0;
  uint8_t character = 0;     // in the console input code page; 0: none
  uint32_t modifiers = 0;    // the event's control key state
};

// The bytes of one key event; "" for a release, a modifier key alone, or a
// key with neither a character nor an extended code. The character of
// Alt + numeric keypad digits arrives with the release of Alt.
std::string key_bytes(const KeyEvent& event);

}  // namespace layer::win32
