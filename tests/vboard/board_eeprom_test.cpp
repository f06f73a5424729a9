// The serial EEPROM on the I2C bus: its board-file line and the lines
// refused (a bad address or size, two parts at one address, a part on the
// bus's pins, a file of the wrong length); the part as its data sheet has
// it (page write rolling over within the page, no acknowledge during the
// write cycle, a dummy write that only sets the address, sequential reads
// rolling over the end, two address bytes from 4 KB on) and `expect eeprom`.
#include <gtest/gtest.h>

#include "tests/harness/pty_harness.h"
#include "vboard/board/board.h"
#include "vboard/board/expectations.h"
#include "vboard/board/scenario.h"

namespace vboard::board {
namespace {

TEST(Eeprom24, ABadLineIsNamedWithItsReason) {
  harness::TempDir dir;
  dir.write("short.eep", std::string(100, '\xFF'));
  std::string short_file = dir.path() + "/short.eep";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"eeprom24 E 0x50", "f:1: eeprom24 takes NAME ADDRESS SIZE [file F] (eeprom24 E1 0x50 256)"},
      {"eeprom24 E 0x80 256", "f:1: '0x80' is not a 7-bit I2C address (0x08 ... 0x77)"},
      {"eeprom24 E 0x50 300", "f:1: '300' is not an EEPROM size (128, 256, ... 65536 bytes)"},
      {"eeprom24 E 0x51 1024", "f:1: a 1024-byte eeprom24 answers at 4 addresses: give one that is a multiple of 4"},
      {"eeprom24 E 0x50 256\neeprom24 F 0x50 128", "f:2: I2C address 0x50 is already E's (line 1)"},
      {"eeprom24 E 0x50 2048\neeprom24 F 0x57 128", "f:2: I2C address 0x57 is already E's (line 1)"},
      {"eeprom24 E 0x50 256\nbutton B PA6", "f:2: PA6 is the I2C bus's SCL: E needs it and B is on it (line 1)"},
      {"led L PA7\neeprom24 E 0x50 256", "f:2: PA7 is the I2C bus's SDA: E needs it and L is on it (line 1)"},
      {"eeprom24 E 0x50 256 file " + short_file, "f:1: " + short_file + " holds 100 bytes, not E's 256"},
  };
  for (const Case& c : cases) {
    BoardFile board;
    EXPECT_EQ(parse_board(c.text, "f", board), c.message) << c.text;
  }
}

// One part on the bus, driven through the bus's side of it.
struct Part24 {
  Chip chip = make_chip({});
  Board board;
  periph::I2cPart* part = nullptr;
  periph::Time ms = 20'000;  // chip clocks
  explicit Part24(const std::string& line) {
    EXPECT_EQ(parse_board(line, "t", board.spec), "");
    attach_board(board, chip);
    part = chip.periph->p.i2c.parts.at(0);
  }
  bool write(periph::Time t, std::vector<uint8_t> bytes, uint8_t address = 0x50) {
    if (!part->select(address, false, t)) return false;
    for (uint8_t b : bytes) EXPECT_TRUE(part->receive(b, t));
    part->stop(t);
    return true;
  }
  std::vector<uint8_t> read(periph::Time t, int count, uint8_t address = 0x50) {
    std::vector<uint8_t> got;
    EXPECT_TRUE(part->select(address, true, t));
    while (count-- > 0) got.push_back(part->send(t));
    part->stop(t);
    return got;
  }
  std::string check(const std::string& line) {
    Scenario s;
    EXPECT_EQ(parse_scenario(line, "s", board.spec, s), "");
    std::string uart;
    Stage stage{chip, board, uart};
    return check_expectation(s.steps.at(0), stage);
  }
};

TEST(Eeprom24, PageWriteWrapsAndTheWriteCycleRefusesItsAddress) {
  Part24 e("eeprom24 E 0x50 256");
  // Ten bytes from 06h into an 8-byte page: 06 07 then 00-05 wrap, and the
  // last two overwrite 06 and 07.
  ASSERT_TRUE(e.write(0, {0x06, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(e.part->select(0x50, false, 5 * e.ms - 1));  // acknowledge polling: still writing
  EXPECT_FALSE(e.part->select(0x50, true, e.ms));
  ASSERT_TRUE(e.write(5 * e.ms, {0x00}));  // a dummy write: the address only, no cycle
  EXPECT_EQ(e.read(5 * e.ms, 9), (std::vector<uint8_t>{3, 4, 5, 6, 7, 8, 9, 10, 0xFF}));
  EXPECT_EQ(e.check("expect eeprom E 0x00 030405060708090A"), "");
  EXPECT_EQ(e.check("expect eeprom E 0x06 0102"), "expected eeprom E 0x06 0102, got 090A");
  // Sequential reads roll over from the last byte to the first.
  ASSERT_TRUE(e.write(6 * e.ms, {0xFF, 0x42}));
  ASSERT_TRUE(e.write(12 * e.ms, {0xFF}));
  EXPECT_EQ(e.read(12 * e.ms, 2), (std::vector<uint8_t>{0x42, 0x03}));
}

TEST(Eeprom24, BlocksByDeviceAddressAndTwoAddressBytes) {
  Part24 small("eeprom24 E 0x54 1024");  // 24C08: blocks at 54h-57h
  ASSERT_TRUE(small.write(0, {0x10, 0xAB}, 0x56));
  EXPECT_FALSE(small.part->answers(0x58));
  EXPECT_EQ(small.check("expect eeprom E 0x210 AB"), "");
  Part24 big("eeprom24 E 0x50 32768");  // 24C256: 64-byte pages, two address bytes
  ASSERT_TRUE(big.write(0, {0x12, 0x3E, 1, 2, 3}));
  EXPECT_EQ(big.check("expect eeprom E 0x123E 0102"), "");
  EXPECT_EQ(big.check("expect eeprom E 0x1200 03"), "");
}

}  // namespace
}  // namespace vboard::board
