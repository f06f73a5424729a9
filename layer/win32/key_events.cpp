// Key events to terminal bytes. Virtual-key codes and control key state bits
// are the Win32 values, spelled out so the table reads without windows.h.
#include "layer/win32/key_events.h"

#include <array>

namespace layer::win32 {
namespace {

constexpr uint16_t vk_alt = 0x12;

constexpr uint32_t right_alt = 0x01, left_alt = 0x02, right_ctrl = 0x04, left_ctrl = 0x08,
                   shift = 0x10;

// A key without a character and its sequence: the final byte after ESC [,
// or the number before "~".
struct Sequence {
  uint16_t virtual_key;
  char final_byte;  // 0: a "~" key
  int number;
};

constexpr std::array<Sequence, 22> sequences = {{
    {0x26, 'A', 0},  {0x28, 'B', 0},  {0x27, 'C', 0},  {0x25, 'D', 0},   // Up Down Right Left
    {0x24, 'H', 0},  {0x23, 'F', 0},                                     // Home End
    {0x2D, 0, 2},    {0x2E, 0, 3},    {0x21, 0, 5},    {0x22, 0, 6},     // Ins Del PgUp PgDn
    {0x70, 'P', 0},  {0x71, 'Q', 0},  {0x72, 'R', 0},  {0x73, 'S', 0},   // F1-F4
    {0x74, 0, 15},   {0x75, 0, 17},   {0x76, 0, 18},   {0x77, 0, 19},    // F5-F8
    {0x78, 0, 20},   {0x79, 0, 21},   {0x7A, 0, 23},   {0x7B, 0, 24},    // F9-F12
}};

// The xterm modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
int modifier_of(uint32_t state) {
  int modifier = 1;
  if (state & shift) modifier += 1;
  if (state & (left_alt | right_alt)) modifier += 2;
  if (state & (left_ctrl | right_ctrl)) modifier += 4;
  return modifier;
}

std::string sequence_bytes(const Sequence& key, int modifier) {
  std::string bytes = "\x1b[";
  if (key.final_byte == 0) bytes += std::to_string(key.number);
  if (key.final_byte != 0 && modifier > 1) bytes += '1';
  if (modifier > 1) {
    bytes += ';';
    bytes += std::to_string(modifier);
  }
  bytes += key.final_byte == 0 ? '~' : key.final_byte;
  return bytes;
}

}  // namespace

std::string key_bytes(const KeyEvent& event) {
  if (!event.down) {
    // Alt + numeric keypad: the character the digits spell comes with Alt's release.
    if (event.virtual_key == vk_alt && event.character != 0) return std::string(1, static_cast<char>(event.character));
    return "";
  }
  if (event.character != 0) return std::string(1, static_cast<char>(event.character));
  for (const Sequence& key : sequences) {
    if (key.virtual_key == event.virtual_key) return sequence_bytes(key, modifier_of(event.modifiers));
  }
  return "";
}

}  // namespace layer::win32
