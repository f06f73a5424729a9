// The SPI controller as a master: a character's edges on SCK at their times
// in each clock mode, the bits a part samples on MOSI and the bits it sends
// on MISO, a short character, the lines only on pins switched to the SPI,
// SS as an output, and IRQ, OVR, COL and STR as the chapter has them.
#include <gtest/gtest.h>

#include "tests/vboard/periph_board.h"

namespace vboard::periph {
namespace {

using test::Board;

constexpr Time half = 4;  // BRG: an SCK edge every 4 clocks

// A part on the pins in the given clock mode: it samples MOSI on its
// sampling edges and puts the next bit of `out` on MISO on the others.
struct Slave {
  Gpio* gpio = nullptr;
  bool phase = false, idle = false;
  uint8_t out = 0, in = 0;
  int sent = 0;
  void put(Time t) {
    bool bit = (out >> (7 - sent++)) & 1;
    gpio_set_external(*gpio, port_c, 5, bit, t);
  }
  static void on_pin(void* c, int port, int bit, bool level, Time t) {
    auto& s = *static_cast<Slave*>(c);
    if (port != port_c || bit != 3) return;
    bool leading = level != s.idle;
    if (leading != s.phase) s.in = uint8_t(s.in << 1 | pin_level(*s.gpio, port_c, 4));
    else if (s.sent < 8) s.put(t);
  }
};

struct Bus : Board {
  Slave slave;
  explicit Bus(uint8_t ctl = spictl::spien | spictl::mmen) {
    enable_alternate(port_c, 0x3C);  // PC2 SS, PC3 SCK, PC4 MOSI, PC5 MISO
    write(spi_brh, 0);
    write(spi_brl, uint8_t(half));
    write(spi_ctl, ctl);
    slave.gpio = &p.gpio;
    slave.phase = ctl & spictl::phase;
    slave.idle = ctl & spictl::clkpol;
    p.gpio.listeners.push_back({&slave, Slave::on_pin});
  }
};

TEST(Spi, ACharacterTakesTwoEdgesABitInEachClockMode) {
  for (uint8_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(int(mode));
    uint8_t ctl = uint8_t(spictl::irqe | spictl::spien | spictl::mmen | (mode & 2 ? spictl::phase : 0) |
                          (mode & 1 ? spictl::clkpol : 0));
    Bus b(ctl);
    bool idle = mode & 1;
    EXPECT_EQ(pin_level(b.p.gpio, port_c, 3), idle);  // SCK idles at CLKPOL
    b.slave.out = 0x3C;
    if (!b.slave.phase) b.slave.put(b.cycles);  // phase 0: the first bit is there before the first edge
    size_t before = b.pin(port_c, 3).size();
    Time start = b.cycles;
    b.write(spi_data, 0xA5);
    EXPECT_TRUE(b.read(spi_stat) & spistat::txst);
    b.run(16 * half - 1);
    EXPECT_TRUE(b.read(spi_stat) & spistat::txst);
    EXPECT_FALSE(b.read(spi_stat) & spistat::irq);
    b.run(1);
    EXPECT_FALSE(b.read(spi_stat) & spistat::txst);
    EXPECT_TRUE(b.read(spi_stat) & spistat::irq);
    EXPECT_EQ(b.requests_of(source::spi), std::vector<Time>{start + 16 * half});
    const std::vector<test::Edge>& sck = b.pin(port_c, 3);
    ASSERT_EQ(sck.size() - before, 16u);
    for (size_t k = 0; k < 16; ++k) {
      EXPECT_EQ(sck[before + k].time, start + (k + 1) * half) << k;
      EXPECT_EQ(sck[before + k].level, k % 2 == 0 ? !idle : idle) << k;
    }
    EXPECT_EQ(b.slave.in, 0xA5);            // what the part sampled on MOSI
    EXPECT_EQ(b.read(spi_data), 0x3C);      // what it sent on MISO
  }
}

TEST(Spi, AShortCharacterGoesOutLeftAndComesInRightJustified) {
  Bus b;
  b.write(spi_mode, 4 << 2);  // NUMBITS 4
  b.slave.out = 0x50;         // 0101, then nothing
  b.slave.put(b.cycles);
  size_t before = b.pin(port_c, 3).size();
  b.write(spi_data, 0xA0);    // 1010
  b.run(8 * half);
  EXPECT_EQ(b.pin(port_c, 3).size() - before, 8u);
  EXPECT_EQ(b.slave.in, 0x0A);
  EXPECT_EQ(b.read(spi_data), 0x05);
}

TEST(Spi, TheLinesReachOnlyPinsSwitchedToTheSpi) {
  Board b;
  b.write(spi_brh, 0);
  b.write(spi_brl, uint8_t(half));
  b.write(spi_ctl, spictl::spien | spictl::mmen);
  b.write(spi_data, 0x00);
  b.run(16 * half);
  EXPECT_TRUE(b.pin(port_c, 3).empty());
  EXPECT_TRUE(b.pin(port_c, 4).empty());
  EXPECT_EQ(b.read(spi_data), 0xFF);  // MISO unswitched: a quiet high line
}

TEST(Spi, SsIsAnOutputOnlyWithSsio) {
  Bus b;
  b.write(spi_mode, spimode::ssio);  // SSV 0: driven low
  EXPECT_FALSE(pin_level(b.p.gpio, port_c, 2));
  b.write(spi_mode, spimode::ssio | spimode::ssv);
  EXPECT_TRUE(pin_level(b.p.gpio, port_c, 2));
  gpio_set_external(b.p.gpio, port_c, 2, false, b.cycles);  // the chip's level wins
  EXPECT_TRUE(pin_level(b.p.gpio, port_c, 2));
  EXPECT_FALSE(b.read(spi_stat) & spistat::col);
  b.write(spi_mode, 0);  // an input: the other master's low is a collision
  EXPECT_FALSE(pin_level(b.p.gpio, port_c, 2));
  EXPECT_TRUE(b.read(spi_stat) & spistat::col);
  b.write(spi_stat, spistat::col);
  EXPECT_FALSE(b.read(spi_stat) & spistat::col);
}

TEST(Spi, AWriteDuringATransferIsAnOverrunAndChangesNothing) {
  Bus b;
  b.slave.out = 0x81;
  b.slave.put(b.cycles);
  size_t before = b.pin(port_c, 3).size();
  b.write(spi_data, 0xC3);
  b.run(5 * half);
  b.write(spi_data, 0x00);
  EXPECT_TRUE(b.read(spi_stat) & spistat::ovr);
  b.run(11 * half);
  EXPECT_EQ(b.slave.in, 0xC3);
  EXPECT_EQ(b.read(spi_data), 0x81);
  EXPECT_EQ(b.pin(port_c, 3).size() - before, 16u);  // no second character
  b.write(spi_stat, spistat::ovr | spistat::irq);
  EXPECT_EQ(b.read(spi_stat) & (spistat::ovr | spistat::irq), 0);
}

TEST(Spi, StrRequestsTheInterruptAndIrqMustBeClearedForTheNext) {
  Bus b(spictl::irqe | spictl::spien | spictl::mmen);
  b.write(spi_ctl, spictl::irqe | spictl::str | spictl::spien | spictl::mmen);
  EXPECT_TRUE(b.read(spi_stat) & spistat::irq);
  EXPECT_EQ(b.requests_of(source::spi).size(), 1u);
  b.write(spi_data, 0x55);  // IRQ still set: its end requests nothing
  b.run(16 * half);
  EXPECT_EQ(b.requests_of(source::spi).size(), 1u);
  b.write(spi_stat, spistat::irq);  // clears IRQ and STR
  EXPECT_EQ(b.read(spi_ctl) & spictl::str, 0);
  b.write(spi_data, 0x55);
  b.run(16 * half);
  EXPECT_EQ(b.requests_of(source::spi).size(), 2u);
}

TEST(Spi, DisabledTheBaudRateGeneratorIsATimer) {
  Board b;
  b.write(spi_brh, 0);
  b.write(spi_brl, 100);
  b.write(spi_ctl, spictl::birq);
  b.run(150);
  b.write(spi_ctl, spictl::birq | spictl::irqe);  // the timer runs on
  b.run(200);
  EXPECT_EQ(b.requests_of(source::spi), (std::vector<Time>{100, 200, 300}));
  EXPECT_FALSE(b.read(spi_stat) & spistat::irq);  // the interrupt controller's request only
}

}  // namespace
}  // namespace vboard::periph
