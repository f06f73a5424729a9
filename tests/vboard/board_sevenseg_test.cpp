// 7-segment digits: their board-file line (a missing segment, a pin
// another part has; multiplexed digits may share segment lines), one digit
// showing its segments (common cathode and anode), multiplexed digits each
// keeping what it showed while it was lit, and `expect digits`.
#include <gtest/gtest.h>

#include "vboard/board/board.h"
#include "vboard/board/expectations.h"
#include "vboard/board/scenario.h"

namespace vboard::board {
namespace {

using namespace periph;

const char* segments = " a=PF0 b=PF1 c=PF2 d=PF3 e=PF4 f=PF5 g=PF6";

TEST(Sevenseg, ABadLineIsNamedWithItsReason) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"sevenseg S a=PF0 b=PF1 c=PF2 d=PF3 e=PF4 f=PF5", "f:1: sevenseg needs g=PIN"},
      {"sevenseg S a=PF0 b=PF0", "f:1: PF0 is already the sevenseg's a"},
      {"led L PF3\nsevenseg S" + std::string(segments), "f:2: PF3 is already L's (line 1)"},
      {"sevenseg S" + std::string(segments) + "\nsevenseg T" + segments, "f:2: PF0 is already S's (line 1)"},
      {"sevenseg S" + std::string(segments) + " digit=PD0\nsevenseg T" + segments + " digit=PD0",
       "f:2: PF0 is already S's (line 1)"},
      {"sevenseg S" + std::string(segments) + " x=PA1", "f:1: sevenseg takes a=PIN ... g=PIN [dp=PIN] [digit=PIN] [common-anode], not 'x=PA1'"},
  };
  for (const Case& c : cases) {
    BoardFile board;
    EXPECT_EQ(parse_board(c.text, "f", board), c.message) << c.text;
  }
  BoardFile board;  // multiplexed: the segment lines are shared
  EXPECT_EQ(parse_board("sevenseg S" + std::string(segments) + " digit=PD0\nsevenseg T" + segments + " digit=PD1",
                        "f", board),
            "");
}

struct Digits {
  Chip chip = make_chip({});
  Board board;
  explicit Digits(const std::string& text) {
    EXPECT_EQ(parse_board(text, "t", board.spec), "");
    attach_board(board, chip);
    out(port_f, 0);
    out(port_d, 0xFF);
    direction(port_f, 0x00);
    direction(port_d, 0x00);
  }
  void direction(int port, uint8_t v) {
    Gpio& g = chip.periph->p.gpio;
    gpio_write(g, port_address(port, reg_addr), sub_direction, 0);
    gpio_write(g, port_address(port, reg_ctl), v, 0);
    gpio_write(g, port_address(port, reg_addr), 0, 0);
  }
  void out(int port, uint8_t v) { gpio_write(chip.periph->p.gpio, port_address(port, reg_out), v, 0); }
  std::string check(const std::string& name, const std::string& text) {
    Scenario s;
    EXPECT_EQ(parse_scenario("expect digits " + name + " \"" + text + "\"", "s", board.spec, s), "");
    std::string uart;
    Stage stage{chip, board, uart};
    return check_expectation(s.steps.at(0), stage);
  }
};

TEST(Sevenseg, ADigitShowsItsSegments) {
  Digits one("sevenseg S" + std::string(segments) + " dp=PF7");
  one.out(port_f, 0x5B | 0x80);
  EXPECT_EQ(one.check("S", "2."), "");
  one.out(port_f, 0x49);
  EXPECT_EQ(one.check("S", "2"), "expected digits S \"2\", got \"?\"");
  Digits anode("sevenseg S" + std::string(segments) + " common-anode");
  anode.out(port_f, uint8_t(~0x77));
  EXPECT_EQ(anode.check("S", "A"), "");
}

TEST(Sevenseg, MultiplexedDigitsKeepWhatTheyShowedWhileLit) {
  Digits d("sevenseg T" + std::string(segments) + " digit=PD0\nsevenseg O" + segments + " digit=PD1");
  EXPECT_EQ(d.check("T", "  "), "");
  d.out(port_f, 0x4F);  // 3 on the tens ...
  d.out(port_d, 0xFE);
  d.out(port_d, 0xFF);
  d.out(port_f, 0x07);  // ... 7 on the ones
  d.out(port_d, 0xFD);
  d.out(port_d, 0xFF);
  d.out(port_f, 0x00);  // both off now: the eye still sees 37
  EXPECT_EQ(d.check("T", "37"), "");
  EXPECT_EQ(d.check("O", "37"), "");  // either digit names the group
}

}  // namespace
}  // namespace vboard::board
