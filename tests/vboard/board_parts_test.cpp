// The board's parts on a chip: what a button, a switch (either polarity)
// and a pot do to the pins and the ADC's inputs, the console's keys, LEDs
// lit only by the chip, and the status line's text.
#include <gtest/gtest.h>

#include "vboard/board/board.h"

namespace vboard::board {
namespace {

struct OnChip {
  Chip chip = make_chip({});
  Board board;
  explicit OnChip(const char* text) {
    EXPECT_EQ(parse_board(text, "t", board.spec), "");
    attach_board(board, chip);
  }
  bool pin(int port, int bit) { return periph::pin_level(chip.periph->p.gpio, port, bit); }
  double ana(int n) { return chip.periph->p.adc.volts[n]; }
};

TEST(BoardParts, KeysWorkButtonsSwitchesAndPots) {
  OnChip b("button B PD2 key 1\nswitch S PE0 active-high key 3\npot K PB0 volts 3.2 keys -+\n");
  constexpr int d = periph::port_d, e = periph::port_e;
  EXPECT_TRUE(b.pin(d, 2));   // released: the pull-up
  EXPECT_FALSE(b.pin(e, 0));  // active-high, off: pulled down
  EXPECT_DOUBLE_EQ(b.ana(0), 3.2);
  EXPECT_TRUE(board_key(b.board, b.chip, '1'));
  EXPECT_FALSE(b.pin(d, 2));
  EXPECT_TRUE(board_key(b.board, b.chip, '3'));  // another part's key lets B go
  EXPECT_TRUE(b.pin(d, 2));
  EXPECT_TRUE(b.pin(e, 0));
  EXPECT_TRUE(board_key(b.board, b.chip, '+'));  // at most the supply
  EXPECT_DOUBLE_EQ(b.ana(0), supply_volts);
  for (int i = 0; i < 40; ++i) board_key(b.board, b.chip, '-');
  EXPECT_DOUBLE_EQ(b.ana(0), 0.0);
  EXPECT_FALSE(board_key(b.board, b.chip, 'x'));
  EXPECT_EQ(board_status(b.board, b.chip), "S on  K 0.00V");
  EXPECT_EQ(part_keys(b.board), "1 B, 3 S, -/+ K");  // the console's start line
  EXPECT_EQ(part_keys(OnChip("led L PA0\nbutton B PD2\n").board), "");
}

TEST(BoardParts, ALedLightsOnlyWhenTheChipDrivesItsLevel) {
  OnChip b("led H PA0\nled L PA1 active-low\nbutton B PD2\n");
  EXPECT_EQ(board_status(b.board, b.chip), "");  // inputs read high, yet no LED lights
  periph::Gpio& g = b.chip.periph->p.gpio;
  periph::gpio_write(g, periph::port_address(periph::port_a, periph::reg_addr), periph::sub_direction, 0);
  periph::gpio_write(g, periph::port_address(periph::port_a, periph::reg_ctl), 0xFC, 0);
  periph::gpio_write(g, periph::port_address(periph::port_a, periph::reg_out), 0x01, 0);
  set_part(b.board, b.chip, *find_part(b.board, "B"), true);
  EXPECT_EQ(board_status(b.board, b.chip), "H L lit  B held");
  periph::gpio_write(g, periph::port_address(periph::port_a, periph::reg_out), 0x02, 0);
  EXPECT_EQ(board_status(b.board, b.chip), "B held");
}

}  // namespace
}  // namespace vboard::board
