// The character LCD on GPIO pins: its board-file line (an unknown size, a
// pin another part has, a missing pin refused); in 8-bit mode the
// instructions and text as shown, a command sent while the part is busy
// lost, and with RW the busy flag and address counter read back; in 4-bit
// mode the same two nibbles at a time; `expect lcd`.
#include <gtest/gtest.h>

#include "vboard/board/board.h"
#include "vboard/board/expectations.h"
#include "vboard/board/scenario.h"

namespace vboard::board {
namespace {

using namespace periph;

constexpr Time us = 20;  // chip clocks at 20 MHz

TEST(Lcd, ABadLineIsNamedWithItsReason) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"lcd D RS=PE0 E=PE2 D4=PE4 D5=PE5 D6=PE6 D7=PE7 24x2",
       "f:1: unknown LCD size '24x2' (16x1, 16x2, 16x4, 20x2, 20x4, 40x2)"},
      {"button B PE5\nlcd D RS=PE0 E=PE2 D4=PE4 D5=PE5 D6=PE6 D7=PE7", "f:2: PE5 is already B's (line 1)"},
      {"lcd D RS=PE0 E=PE2 D4=PE4 D5=PE5 D6=PE6 D7=PE7\nled L PE2", "f:2: PE2 is already D's (line 1)"},
      {"lcd D RS=PE0 E=PE2 D4=PE4 D5=PE5 D6=PE6", "f:1: lcd needs D7=PIN"},
      {"lcd D RS=PE0 E=PE0 D4=PE4 D5=PE5 D6=PE6 D7=PE7", "f:1: PE0 is already the lcd's RS"},
      {"lcd D RS=PE0 E=PE2 D0=PF0 D4=PE4 D5=PE5 D6=PE6 D7=PE7", "f:1: lcd takes all of D0-D3 (8-bit) or none (4-bit)"},
      {"lcd D RS=PE0 E=PE2 D4=PE4 D5=PE5 D6=PE6 D7=PE7 Q=PA1", "f:1: lcd has no pin 'Q' (RS, RW, E, D0-D7)"},
  };
  for (const Case& c : cases) {
    BoardFile board;
    EXPECT_EQ(parse_board(c.text, "f", board), c.message) << c.text;
  }
}

// The program's side: RS PE0, RW PE1, E PE2; data on port F (8-bit) or
// PE4-PE7 (4-bit).
struct Wired {
  Chip chip = make_chip({});
  Board board;
  Time t = 20'000 * us;  // past the 10 ms of power-on
  bool eight;
  explicit Wired(bool eight_bit) : eight(eight_bit) {
    std::string line = eight ? "lcd D RS=PE0 RW=PE1 E=PE2 D0=PF0 D1=PF1 D2=PF2 D3=PF3 D4=PF4 D5=PF5 D6=PF6 D7=PF7"
                             : "lcd D RS=PE0 RW=PE1 E=PE2 D4=PE4 D5=PE5 D6=PE6 D7=PE7 20x4";
    EXPECT_EQ(parse_board(line, "t", board.spec), "");
    attach_board(board, chip);
    set(port_e, reg_addr, sub_direction);
    set(port_e, reg_ctl, 0x08);
    set(port_f, reg_addr, sub_direction);
    set(port_f, reg_ctl, 0x00);
    set(port_e, reg_addr, 0);
    set(port_f, reg_addr, 0);
    t += 100 * us;  // E going from the pull-up's high to 0 was a write (of FFh)
  }
  void set(int port, int reg, uint8_t v) { gpio_write(chip.periph->p.gpio, port_address(port, reg), v, t); }
  uint8_t in(int port) { return gpio_read(chip.periph->p.gpio, port_address(port, reg_in)); }
  void data_direction(bool input) {
    int port = eight ? port_f : port_e;
    set(port, reg_addr, sub_direction);
    set(port, reg_ctl, eight ? (input ? 0xFF : 0x00) : (input ? 0xF8 : 0x08));
    set(port, reg_addr, 0);
  }
  void pulse(uint8_t control, uint8_t nibble_or_byte) {
    if (eight) set(port_f, reg_out, nibble_or_byte);
    uint8_t high = eight ? 0 : uint8_t(nibble_or_byte & 0xF0);
    set(port_e, reg_out, uint8_t(high | control));
    set(port_e, reg_out, uint8_t(high | control | 0x04));
    set(port_e, reg_out, uint8_t(high | control));
  }
  void send(bool rs, uint8_t v, Time after = 50 * us) {
    if (eight) {
      pulse(rs, v);
    } else {
      pulse(rs, v);
      pulse(rs, uint8_t(v << 4));
    }
    t += after;
  }
  uint8_t read(bool rs) {
    data_direction(true);
    uint8_t control = uint8_t(rs | 0x02);
    set(port_e, reg_out, control);
    set(port_e, reg_out, control | 0x04);
    uint8_t v = eight ? in(port_f) : uint8_t(in(port_e) & 0xF0);
    set(port_e, reg_out, control);
    if (!eight) {
      set(port_e, reg_out, control | 0x04);
      v |= in(port_e) >> 4;
      set(port_e, reg_out, control);
    }
    data_direction(false);
    return v;
  }
  std::string text() {
    Scenario s;
    EXPECT_EQ(parse_scenario("expect lcd D \"?\"", "s", board.spec, s), "");
    std::string uart;
    Stage stage{chip, board, uart};
    std::string got = check_expectation(s.steps.at(0), stage);
    return got.substr(got.find("got \"") + 5, got.size() - got.find("got \"") - 6);
  }
};

TEST(Lcd, EightBitsInstructionsTextAndTheBusyFlag) {
  Wired d(true);
  d.send(false, 0x38);           // 8 bits, 2 lines
  d.send(false, 0x0C);           // display on
  d.send(false, 0x01, 2 * us);   // clear: 1.52 ms ...
  EXPECT_EQ(d.read(false), 0x80);  // ... busy, address 0
  d.send(false, 0xC0, 0);        // lost while busy
  d.t += 1600 * us;
  EXPECT_EQ(d.read(false), 0x00);
  for (char c : std::string("HI")) d.send(true, uint8_t(c));
  EXPECT_EQ(d.read(false), 0x02);  // the address counter moved on
  d.send(false, 0xC3);
  for (char c : std::string("EZ8")) d.send(true, uint8_t(c));
  EXPECT_EQ(d.text(), "HI|   EZ8");
  d.send(false, 0x80);
  EXPECT_EQ(d.read(true), 'H');  // a data read moves the counter too
  d.t += 50 * us;
  EXPECT_EQ(d.read(false), 0x01);
  d.send(false, 0x18);  // the display shifts left
  EXPECT_EQ(d.text(), "I|  EZ8");
  d.send(false, 0x08);  // display off
  EXPECT_EQ(d.text(), "|");
}

TEST(Lcd, FourBitsTwoNibblesAByteOnA20x4) {
  Wired d(false);
  for (uint8_t nibble : {0x30, 0x30, 0x30, 0x20}) {  // initialization by instruction
    d.pulse(0, nibble);
    d.t += 5000 * us;
  }
  d.send(false, 0x28);
  d.send(false, 0x0C);
  d.send(false, 0x06);
  for (uint8_t address : {0x80, 0xC0, 0x94, 0xD4}) {
    d.send(false, address);
    d.send(true, 'A' + (address & 3));
  }
  EXPECT_EQ(d.text(), "A|A|A|A");
  d.send(false, 0xD5, 1 * us);
  EXPECT_EQ(d.read(false), 0x80 | 0x55);
}

}  // namespace
}  // namespace vboard::board
