// The serial EEPROM on the SPI bus, driven through the chip's SPI
// controller on its pins: its board-file line and the lines refused (no SS,
// SS on a bus line or another part's pin, a bad size, a file of the wrong
// length); the part as its data sheet has it (writes only after WREN, a page
// write rolling over within its page, WIP and only RDSR during the write
// cycle, WEL cleared at its end, block protection, SPI modes 0 and 3) and
// its file kept across runs, checked by `expect eeprom`.
#include <gtest/gtest.h>

#include "tests/harness/pty_harness.h"
#include "vboard/board/board.h"
#include "vboard/board/expectations.h"
#include "vboard/board/scenario.h"

namespace vboard::board {
namespace {

using namespace periph;

TEST(SpiEeprom, ABadLineIsNamedWithItsReason) {
  harness::TempDir dir;
  dir.write("short.eep", std::string(100, '\xFF'));
  std::string short_file = dir.path() + "/short.eep";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"spi-eeprom R 8192", "f:1: an SPI part needs SS=PIN, the pin that selects it (spi-eeprom R1 SS=PC2 8192)"},
      {"spi-eeprom R SS=PC2", "f:1: spi-eeprom takes NAME SS=PIN SIZE [file F] (spi-eeprom R1 SS=PC2 8192)"},
      {"spi-eeprom R SS=PC3 256", "f:1: PC3 is the SPI bus's SCK: SS needs a pin of its own"},
      {"spi-eeprom R SS=PC2 300", "f:1: '300' is not an SPI EEPROM size (128, 256, ... 131072 bytes)"},
      {"spi-eeprom R SS=PC2 256\nspi-eeprom S SS=PC2 256", "f:2: PC2 is already R's SS (line 1)"},
      {"spi-eeprom R SS=PC2 256\nled L PC5", "f:2: PC5 is the SPI bus's MISO: R needs it and L is on it (line 1)"},
      {"button B PB0\nspi-eeprom R SS=PB0 256", "f:2: PB0 is already B's (line 1)"},
      {"eeprom24 E 0x50 256\nspi-eeprom R SS=PA6 256", "f:2: PA6 is the I2C bus's SCL: E needs it and R is on it (line 1)"},
      {"spi-eeprom R SS=PC2 256 file " + short_file, "f:1: " + short_file + " holds 100 bytes, not R's 256"},
  };
  for (const Case& c : cases) {
    BoardFile board;
    EXPECT_EQ(parse_board(c.text, "f", board), c.message) << c.text;
  }
  BoardFile two;
  EXPECT_EQ(parse_board("spi-eeprom R SS=PC2 256\nspi-eeprom S SS=PB1 131072", "f", two), "");
}

constexpr uint8_t wrsr = 0x01, write = 0x02, read = 0x03, wrdi = 0x04, rdsr = 0x05, wren = 0x06;

// A board with the part on SS=PC2, which the SPI drives as its SS output.
struct Rom {
  Chip chip = make_chip({});
  Board board;
  Peripherals& p = chip.periph->p;
  Time t = 0;
  static constexpr Time half = 10, ms = 20'000;

  explicit Rom(const std::string& line, uint8_t ctl = spictl::spien | spictl::mmen) {
    EXPECT_EQ(parse_board(line, "t", board.spec), "");
    attach_board(board, chip);
    gpio_write(p.gpio, port_address(port_c, reg_addr), sub_alternate, t);
    gpio_write(p.gpio, port_address(port_c, reg_ctl), 0x3C, t);
    set(spi_brh, 0);
    set(spi_brl, uint8_t(half));
    set(spi_mode, spimode::ssio | spimode::ssv);
    set(spi_ctl, ctl);
  }
  void set(uint16_t address, uint8_t value) {
    advance_to(p, t);
    spi_write(p.spi, address, value, t);
  }
  void wait(Time n) {
    t += n;
    advance_to(p, t);
  }
  // SS low, the bytes out (each answer back), SS high.
  std::vector<uint8_t> command(std::vector<uint8_t> bytes) {
    set(spi_mode, spimode::ssio);
    std::vector<uint8_t> got;
    for (uint8_t b : bytes) {
      set(spi_data, b);
      wait(16 * half);
      got.push_back(spi_read(p.spi, spi_data, t));
    }
    set(spi_mode, spimode::ssio | spimode::ssv);
    wait(half);
    return got;
  }
  uint8_t status() { return command({rdsr, 0})[1]; }
  std::vector<uint8_t> bytes_at(uint16_t address, int count) {
    std::vector<uint8_t> out = {read, uint8_t(address >> 8), uint8_t(address)};
    out.resize(3 + size_t(count));
    std::vector<uint8_t> got = command(out);
    return {got.begin() + 3, got.end()};
  }
  std::string check(const std::string& line) {
    Scenario s;
    EXPECT_EQ(parse_scenario(line, "s", board.spec, s), "");
    std::string uart;
    Stage stage{chip, board, uart};
    return check_expectation(s.steps.at(0), stage);
  }
};

TEST(SpiEeprom, WritesNeedWrenAPageWrapsAndWipShowsTheWriteCycle) {
  Rom r("spi-eeprom R SS=PC2 8192");  // 25xx640: two address bytes, 32-byte pages
  EXPECT_EQ(r.status(), 0x00);
  r.command({write, 0x00, 0x1E, 1, 2});  // no WREN: nothing written
  EXPECT_EQ(r.status(), 0x00);
  EXPECT_EQ(r.bytes_at(0x001E, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  r.command({wren});
  EXPECT_EQ(r.status(), 0x02);
  r.command({wrdi});
  EXPECT_EQ(r.status(), 0x00);
  r.command({wren});
  r.command({write, 0x00, 0x1E, 1, 2, 3, 4});  // 1E 1F, then 00 01 of the same page
  Time written = r.t;
  EXPECT_EQ(r.status(), 0x03);  // WIP and WEL
  EXPECT_EQ(r.bytes_at(0x0000, 2), (std::vector<uint8_t>{0xFF, 0xFF}));  // READ refused while busy
  r.wait(written + 5 * Rom::ms - r.t - 20 * Rom::half);  // RDSR's answer just before the 5 ms
  EXPECT_EQ(r.status() & 0x01, 0x01);
  r.wait(Rom::ms);
  EXPECT_EQ(r.status(), 0x00);  // the cycle's end clears WEL
  EXPECT_EQ(r.bytes_at(0x001E, 4), (std::vector<uint8_t>{1, 2, 0xFF, 0xFF}));  // a read goes on past the page
  EXPECT_EQ(r.bytes_at(0x0000, 2), (std::vector<uint8_t>{3, 4}));
  EXPECT_EQ(r.check("expect eeprom R 0x1E 0102"), "");
  EXPECT_EQ(r.check("expect eeprom R 0x00 0305"), "expected eeprom R 0x00 0305, got 0304");
}

TEST(SpiEeprom, ProtectedBlocksAndAWriteCutShortAreNotWritten) {
  Rom r("spi-eeprom R SS=PC2 8192");
  r.command({wren});
  r.command({wrsr, 0x08});  // BP1: the upper half
  r.wait(5 * Rom::ms);
  EXPECT_EQ(r.status(), 0x08);
  r.command({wren});
  r.command({write, 0x10, 0x00, 0x11});
  r.wait(5 * Rom::ms);
  r.command({wren});
  r.command({write, 0x0F, 0xFF, 0x22});
  r.wait(5 * Rom::ms);
  EXPECT_EQ(r.bytes_at(0x1000, 1), std::vector<uint8_t>{0xFF});
  EXPECT_EQ(r.bytes_at(0x0FFF, 1), std::vector<uint8_t>{0x22});
  // SS up in the middle of a byte: the write is dropped.
  r.command({wren});
  r.set(spi_mode, spimode::ssio);
  for (uint8_t b : {write, uint8_t(0x00), uint8_t(0x00), uint8_t(0x33)}) {
    r.set(spi_data, b);
    r.wait(16 * Rom::half);
  }
  r.set(spi_data, 0x44);
  r.wait(5 * Rom::half);
  r.set(spi_mode, spimode::ssio | spimode::ssv);
  r.wait(20 * Rom::half);
  EXPECT_EQ(r.bytes_at(0x0000, 1), std::vector<uint8_t>{0xFF});
}

TEST(SpiEeprom, TheClockModesItTakesAreZeroAndThree) {
  struct Case {
    uint8_t ctl;
    bool works;
  } cases[] = {
      {0, true}, {spictl::phase | spictl::clkpol, true}, {spictl::phase, false}, {spictl::clkpol, false}};
  for (const Case& c : cases) {
    Rom r("spi-eeprom R SS=PC2 256", spictl::spien | spictl::mmen | c.ctl);
    r.command({wren});
    EXPECT_EQ(r.status() == 0x02, c.works) << int(c.ctl);
  }
}

TEST(SpiEeprom, ItsFileKeepsTheContentsAcrossRuns) {
  harness::TempDir dir;
  std::string line = "spi-eeprom R SS=PC2 512 file " + dir.path() + "/R.EEP";
  {
    Rom r(line);
    EXPECT_EQ(r.command({read, 0x80, 0}), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));  // new: all FFh
    r.command({wren});
    r.command({write | 0x08, 0x80, 0x5A});  // a 512-byte part: A8 in the instruction
    EXPECT_EQ(save_board(r.board), "");
  }
  std::string kept = dir.read("R.EEP");
  ASSERT_EQ(kept.size(), 512u);
  EXPECT_EQ(kept[0x180], '\x5A');
  Rom again(line);
  EXPECT_EQ(again.command({read | 0x08, 0x80, 0}), (std::vector<uint8_t>{0xFF, 0xFF, 0x5A}));
}

}  // namespace
}  // namespace vboard::board
