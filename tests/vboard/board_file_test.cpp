// Board files and scenarios as read: the default board, each kind of part
// with its options, and the one line `FILE:LINE: reason` a bad file gets;
// a scenario's steps, times and escapes, and its bad lines.
#include <gtest/gtest.h>

#include <string>

#include "vboard/board/board_file.h"
#include "vboard/board/scenario.h"

namespace vboard::board {
namespace {

TEST(BoardFile, TheDefaultBoardHasButtonsASwitchAPotAndLeds) {
  BoardFile board;
  ASSERT_EQ(parse_board(default_board_text(), default_board_name, board), "");
  int counts[5] = {};
  for (const Part& p : board.parts) ++counts[int(p.kind)];
  EXPECT_GE(counts[int(PartKind::led)], 2);
  EXPECT_GE(counts[int(PartKind::button)], 2);
  EXPECT_GE(counts[int(PartKind::toggle_switch)], 1);
  EXPECT_GE(counts[int(PartKind::pot)], 1);
  // Clear of UART0 (PA2-PA5) and I2C (PA6, PA7).
  for (const Part& p : board.parts)
    EXPECT_FALSE(p.port == 0 && p.bit >= 2) << p.name;
}

TEST(BoardFile, PartsTakeTheirOptions) {
  BoardFile board;
  ASSERT_EQ(parse_board("led L pa1 active-low\n"
                        "button B PD0 active-high key x   # comment\n"
                        "\n"
                        "switch S PE1 key y on\n"
                        "pot P PH2 volts 0x1 keys []\n"  // volts are decimal
                        "voltage V PB7 2.5V\n",
                        "b", board),
            "b:5: '0x1' is not a voltage (e.g. 1.65)");
  ASSERT_EQ(parse_board("led L pa1 active-low\n"
                        "button B PD0 active-high key x   # comment\n"
                        "\n"
                        "switch S PE1 key y on\n"
                        "pot P PH2 volts 1.5 keys []\n"
                        "voltage V PB7 2.5V\n",
                        "b", board),
            "");
  ASSERT_EQ(board.parts.size(), 5u);
  const Part& led = board.parts[0];
  EXPECT_TRUE(led.active_low);
  EXPECT_EQ(led.port * 8 + led.bit, 1);
  EXPECT_FALSE(board.parts[1].active_low);
  EXPECT_EQ(board.parts[1].keys, "x");
  EXPECT_TRUE(board.parts[2].on);
  EXPECT_TRUE(board.parts[2].active_low);
  EXPECT_EQ(board.parts[3].keys, "[]");
  EXPECT_DOUBLE_EQ(board.parts[3].volts, 1.5);
  EXPECT_EQ(board.parts[4].line, 6);
  EXPECT_DOUBLE_EQ(board.parts[4].volts, 2.5);
}

TEST(BoardFile, ABadLineIsNamedWithItsReason) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"lamp L PA0", "f:1: unknown part 'lamp' (led, button, switch, pot, voltage, eeprom24, rtc, lcd, sevenseg, spi-eeprom)"},
      {"led L PA0 bright", "f:1: unknown option 'bright' for led (active-low)"},
      {"led L PA0 on", "f:1: unknown option 'on' for led (active-low)"},
      {"button B PH4", "f:1: the chip has no pin 'PH4' (PA0 ... PH3)"},
      {"button B PJ0", "f:1: the chip has no pin 'PJ0' (PA0 ... PH3)"},
      {"button B", "f:1: button needs a NAME and a PIN"},
      {"button B PA0\n# x\nswitch S PA0", "f:3: PA0 is already driven by B (line 1)"},
      {"button B PA0 key 1\nswitch S PA1 key 1", "f:2: key 1 is already B's (line 1)"},
      {"pot P PB0 keys 12\nbutton B PA0 key 2", "f:2: key 2 is already P's (line 1)"},
      {"button B PA0 key r", "f:1: key r is the console's own (r reset, s stop/run, v registers)"},
      {"pot P PA0", "f:1: PA0 has no analog input (ANA0-ANA11 are PB0-PB7, PH0-PH3)"},
      {"voltage V PB1", "f:1: voltage needs its volts after the pin"},
      {"led A PA0\nled A PA1", "f:2: a part named A is already on line 1"},
      {"button B PA0 key", "f:1: key needs a value"},
      {"pot P PB0 keys 11", "f:1: keys takes two printable characters: the first lowers, the second raises"},
  };
  for (const Case& c : cases) {
    BoardFile board;
    EXPECT_EQ(parse_board(c.text, "f", board), c.message) << c.text;
  }
  BoardFile board;  // a LED may watch a pin a button drives
  EXPECT_EQ(parse_board("button B PA0\nled L PA0\n", "f", board), "");
}

BoardFile test_board() {
  BoardFile board;
  EXPECT_EQ(parse_board("button B1 PD2\nswitch SW PE0\npot K PB0\nled L PG0\n", "t.board", board), "");
  return board;
}

TEST(Scenario, StepsReadWithTheirTimesNamesAndTexts) {
  Scenario s;
  ASSERT_EQ(parse_scenario("at 20ms   # twenty\n"
                           "press B1\n"
                           "after 1.5s\n"
                           "set K 0.75\n"
                           "send \"a\\r\\n\\\\\\\"\\x41 #\"\n"
                           "wait \"OK\" within 500us\n"
                           "expect pin PD2 0\n"
                           "expect led L on\n"
                           "expect uart \"X\"\n"
                           "toggle SW\n",
                           "s", test_board(), s),
            "");
  ASSERT_EQ(s.steps.size(), 10u);
  EXPECT_DOUBLE_EQ(s.steps[0].seconds, 0.02);
  EXPECT_EQ(s.steps[1].name, "B1");
  EXPECT_EQ(s.steps[1].line, 2);
  EXPECT_DOUBLE_EQ(s.steps[2].seconds, 1.5);
  EXPECT_DOUBLE_EQ(s.steps[3].volts, 0.75);
  EXPECT_EQ(s.steps[4].text, "a\r\n\\\"A #");
  EXPECT_EQ(s.steps[5].text, "OK");
  EXPECT_DOUBLE_EQ(s.steps[5].seconds, 500e-6);
  EXPECT_EQ(s.steps[6].kind, StepKind::expect);
  EXPECT_FALSE(s.steps[6].value);
  EXPECT_TRUE(s.steps[7].value);
  EXPECT_EQ(s.steps[8].text, "X");
}

TEST(Scenario, ABadLineIsNamedWithItsReason) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"at 20", "s:1: a time takes a number and a unit: 20ms, 1.5s, 500us"},
      {"after -1ms", "s:1: a time takes a number and a unit: 20ms, 1.5s, 500us"},
      {"jump B1", "s:1: unknown step 'jump' (at, after, press, release, toggle, set, send, wait, expect)"},
      {"\npress B9", "s:2: the board has no part named B9"},
      {"press L", "s:1: L is not a button or a switch"},
      {"set B1 1.0", "s:1: B1 is not a pot or a voltage"},
      {"set K many", "s:1: 'many' is not a voltage (e.g. 1.65)"},
      {"send \"abc", "s:1: the text has no closing \""},
      {"send \"\\q\"", "s:1: unknown escape \\q (\\r \\n \\\\ \\\" \\xHH)"},
      {"send abc", "s:1: send takes a quoted text (send \"R\\r\")"},
      {"wait \"A\" within", "s:1: wait takes a quoted text and maybe a time (wait \"READY\" within 1s)"},
      {"expect pin PD2 2", "s:1: expect pin takes a pin and 0 or 1 (expect pin PD2 0)"},
      {"expect led B1 on", "s:1: the board has no LED named B1"},
      {"expect lcd \"x\"", "s:1: expect lcd takes an LCD's name and a quoted text (expect lcd D1 \"HELLO|EZ8 42\")"},
  };
  for (const Case& c : cases) {
    Scenario s;
    EXPECT_EQ(parse_scenario(c.text, "s", test_board(), s), c.message) << c.text;
  }
}

}  // namespace
}  // namespace vboard::board
