// The real-time clock on the I2C bus: its board-file line (a bad address
// or start time refused), registers counting in chip time across the
// minute, day, month, leap day and year, the 12-hour mode's AM/PM, the
// clock-halt bit, writes that set the time, the RAM and the pointer
// rolling over from 3Fh to 00h.
#include <gtest/gtest.h>

#include "vboard/board/board.h"

namespace vboard::board {
namespace {

constexpr periph::Time second = 20'000'000;

struct Clock {
  Chip chip = make_chip({});
  Board board;
  periph::I2cPart* part = nullptr;
  explicit Clock(const std::string& line) {
    EXPECT_EQ(parse_board(line, "t", board.spec), "");
    attach_board(board, chip);
    part = chip.periph->p.i2c.parts.at(0);
  }
  void write(periph::Time t, std::vector<uint8_t> bytes) {
    ASSERT_TRUE(part->select(0x68, false, t));
    for (uint8_t b : bytes) EXPECT_TRUE(part->receive(b, t));
    part->stop(t);
  }
  // Registers from `from` on, as hex: "59 59 23 05 31 12 26".
  std::string read(periph::Time t, uint8_t from = 0, int count = 7) {
    write(t, {from});
    EXPECT_TRUE(part->select(0x68, true, t));
    std::string text;
    char hex[4];
    while (count-- > 0) {
      std::snprintf(hex, sizeof hex, "%02X", part->send(t));
      text += (text.empty() ? "" : " ") + std::string(hex);
    }
    part->stop(t);
    return text;
  }
};

TEST(Rtc, ABadLineIsNamedWithItsReason) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"rtc C", "f:1: rtc needs a NAME and an ADDRESS"},
      {"rtc C 0x68 start 2026-01-01", "f:1: rtc takes NAME ADDRESS [start YYYY-MM-DD HH:MM:SS] (rtc CLOCK 0x68)"},
      {"rtc C 0x78", "f:1: '0x78' is not a 7-bit I2C address (0x08 ... 0x77)"},
      {"rtc C 0x68 start 2026-02-29 10:00:00",
       "f:1: '2026-02-29 10:00:00' is not a time from 2000 to 2099 (2026-12-31 23:59:58)"},
      {"rtc C 0x68 start 2026-01-01 24:00:00",
       "f:1: '2026-01-01 24:00:00' is not a time from 2000 to 2099 (2026-12-31 23:59:58)"},
      {"rtc C 0x68\neeprom24 E 0x68 256", "f:2: I2C address 0x68 is already C's (line 1)"},
  };
  for (const Case& c : cases) {
    BoardFile board;
    EXPECT_EQ(parse_board(c.text, "f", board), c.message) << c.text;
  }
}

TEST(Rtc, CountsInChipTimeAcrossTheCalendar) {
  Clock c("rtc C 0x68 start 2026-12-31 23:59:58");
  EXPECT_EQ(c.read(0), "58 59 23 05 31 12 26");  // 2026-12-31 is a Thursday: day 5 of 1 = Sunday
  EXPECT_EQ(c.read(second - 1), "58 59 23 05 31 12 26");
  EXPECT_EQ(c.read(2 * second), "00 00 00 06 01 01 27");
  // A leap day, then March; a written time counts on from the write.
  c.write(3 * second, {0x00, 0x59, 0x59, 0x23, 0x03, 0x28, 0x02, 0x28});
  EXPECT_EQ(c.read(4 * second), "00 00 00 04 29 02 28");
  // 12-hour mode: 11:59:59 PM turns to 12 AM and the next day, 11 AM to 12 PM.
  c.write(5 * second, {0x00, 0x59, 0x59, 0x40 | 0x20 | 0x11, 0x01, 0x15, 0x06, 0x26});
  EXPECT_EQ(c.read(6 * second), "00 00 52 02 16 06 26");
  c.write(7 * second, {0x00, 0x59, 0x59, 0x40 | 0x11});
  EXPECT_EQ(c.read(8 * second, 0, 3), "00 00 72");
}

TEST(Rtc, TheHaltBitStopsItAndTheRamKeepsItsBytes) {
  Clock c("rtc C 0x68 start 2026-06-01 12:00:00");
  c.write(second / 2, {0x00, 0x80 | 0x30});  // CH set: halted at 30 s
  EXPECT_EQ(c.read(10 * second, 0, 1), "B0");
  c.write(10 * second, {0x00, 0x30});  // CH clear: runs from the write on
  EXPECT_EQ(c.read(11 * second - 1, 0, 1), "30");
  EXPECT_EQ(c.read(11 * second, 0, 1), "31");
  c.write(0, {0x08, 0xAA, 0xBB});
  c.write(0, {0x3F, 0xCC});
  EXPECT_EQ(c.read(11 * second, 0x3E, 4), "00 CC 31 00");  // 3Fh rolls over to the seconds
  EXPECT_EQ(c.read(11 * second, 0x08, 2), "AA BB");
}

}  // namespace
}  // namespace vboard::board
