// Console key events become the bytes of a terminal, and the one key decoder
// gives them the PC keyboard's key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer/console.h"
#include "layer/keys.h"
#include "layer/win32/key_events.h"

namespace {

using layer::win32::KeyEvent;

constexpr uint32_t shift = 0x10, left_ctrl = 0x08, left_alt = 0x02;

// The key codes the key decoder reads from the event's bytes.
std::vector<int32_t> codes_of(const KeyEvent& event) {
  std::string bytes = layer::win32::key_bytes(event);
  std::vector<int32_t> codes;
  while (!bytes.empty()) {
    layer::detail::KeyStep step = layer::detail::decode_key(bytes, false, false);
    if (step.kind == layer::detail::Decoded::key) codes.push_back(step.key);
    bytes.erase(0, step.used);
  }
  return codes;
}

TEST(KeyEvents, KeysGiveTheirCodes) {
  struct Case {
    const char* name;
    KeyEvent event;
    std::vector<int32_t> codes;
  };
  const Case cases[] = {
      {"a", {true, 0x41, 'a', 0}, {'a'}},
      {"Enter", {true, 0x0D, '\r', 0}, {13}},
      {"Backspace", {true, 0x08, 8, 0}, {8}},
      {"Esc", {true, 0x1B, 0x1B, 0}, {27}},
      {"Shift-JIS byte", {true, 0, 0x88, 0}, {0x88}},
      {"Up", {true, 0x26, 0, 0}, {layer::key_up}},
      {"Down", {true, 0x28, 0, 0}, {layer::key_down}},
      {"Left", {true, 0x25, 0, 0}, {layer::key_left}},
      {"Right", {true, 0x27, 0, 0}, {layer::key_right}},
      {"Home", {true, 0x24, 0, 0}, {layer::key_home}},
      {"End", {true, 0x23, 0, 0}, {layer::key_end}},
      {"Ins", {true, 0x2D, 0, 0}, {layer::key_insert}},
      {"Del", {true, 0x2E, 0, 0}, {layer::key_delete}},
      {"PgUp", {true, 0x21, 0, 0}, {layer::key_page_up}},
      {"PgDn", {true, 0x22, 0, 0}, {layer::key_page_down}},
      {"F1", {true, 0x70, 0, 0}, {layer::key_f1}},
      {"F5", {true, 0x74, 0, 0}, {layer::extended_key(63)}},
      {"F10", {true, 0x79, 0, 0}, {layer::extended_key(68)}},
      {"Shift+F1", {true, 0x70, 0, shift}, {layer::extended_key(84)}},
      {"Ctrl+Left", {true, 0x25, 0, left_ctrl}, {layer::extended_key(115)}},
      {"Alt+Up", {true, 0x26, 0, left_alt}, {layer::extended_key(152)}},
      {"Ctrl+PgDn", {true, 0x22, 0, left_ctrl}, {layer::extended_key(118)}},
      {"Shift alone", {true, 0x10, 0, shift}, {}},
      {"a released", {false, 0x41, 'a', 0}, {}},
      // Alt + numeric keypad: the digits give nothing, the release of Alt the character.
      {"Alt+numpad 6", {true, 0x66, 0, left_alt}, {}},
      {"Alt released after 65", {false, 0x12, 'A', 0}, {'A'}},
      {"Alt released alone", {false, 0x12, 0, 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(codes_of(c.event), c.codes) << c.name;
}

}  // namespace
