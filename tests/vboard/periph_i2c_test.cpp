// The I2C controller as a bus master: a write transaction's bytes reach the
// part at their times (a start, then nine SCL periods a byte), an address
// nobody answers (or pins not switched to the bus) ends in NCKI and a held
// bus until STOP, a read that takes bytes until the program NAKs and stops,
// and STOP without START.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/vboard/periph_board.h"

namespace vboard::periph {
namespace {

using test::Board;

// Records what the bus shows it: "S50w A1 B2 P" and so on.
struct Recorder : I2cPart {
  uint8_t at = 0x50;
  bool nak_address = false;
  std::string log;
  std::vector<Time> times;
  uint8_t next = 0x10;
  bool answers(uint8_t a) const override { return a == at; }
  bool select(uint8_t a, bool read, Time t) override {
    char text[8];
    std::snprintf(text, sizeof text, "S%02X%c ", a, read ? 'r' : 'w');
    log += text;
    times.push_back(t);
    return !nak_address;
  }
  bool receive(uint8_t byte, Time t) override {
    char text[8];
    std::snprintf(text, sizeof text, "%02X ", byte);
    log += text;
    times.push_back(t);
    return true;
  }
  uint8_t send(Time t) override {
    log += "<";
    times.push_back(t);
    return next++;
  }
  void stop(Time t) override {
    log += "P";
    times.push_back(t);
  }
};

struct Bus : Board {
  Recorder part;
  Bus() {
    p.i2c.parts.push_back(&part);
    enable_alternate(port_a, 0xC0);  // PA6 SCL, PA7 SDA
    write(i2c_brh, 0);
    write(i2c_brl, 10);  // SCL period: 40 clocks
    write(i2c_ctl, i2cctl::ien);
  }
  bool wait(uint8_t mask) { return wait_for(i2c_stat, mask, 100'000, 5); }
  bool stopped() {
    for (int i = 0; i < 1000; ++i, run(10))
      if (!(read(i2c_ctl) & i2cctl::stop)) return true;
    return false;
  }
};

TEST(I2c, AWriteTransactionTakesAStartAndNinePeriodsAByte) {
  Bus b;
  EXPECT_EQ(i2c_period(b.p.i2c), 40u);
  Time start = b.cycles;
  b.write(i2c_data, 0xA0);
  b.write(i2c_ctl, i2cctl::ien | i2cctl::start);
  ASSERT_TRUE(b.wait(i2cstat::tdre));  // the address went to the shift register
  EXPECT_TRUE(b.read(i2c_stat) & i2cstat::tas);
  b.write(i2c_data, 0x12);
  ASSERT_TRUE(b.wait(i2cstat::tdre));
  b.write(i2c_data, 0x34);
  ASSERT_TRUE(b.wait(i2cstat::tdre));
  b.write(i2c_ctl, i2cctl::ien | i2cctl::stop);
  ASSERT_TRUE(b.stopped());
  EXPECT_EQ(b.part.log, "S50w 12 34 P");
  ASSERT_EQ(b.part.times.size(), 4u);
  EXPECT_EQ(b.part.times[0], start + 40 + 9 * 40);  // START, then the address byte
  EXPECT_EQ(b.part.times[1], b.part.times[0] + 9 * 40);
  EXPECT_EQ(b.part.times[3], b.part.times[2] + 40);  // STOP after the last byte
  EXPECT_TRUE(b.read(i2c_stat) & i2cstat::ack);
}

TEST(I2c, NoAnswerIsANakThatHoldsTheBusUntilStop) {
  for (int unrouted = 0; unrouted < 2; ++unrouted) {
    Bus b;
    uint8_t address = 0xA2;  // nobody at 51h
    if (unrouted) {
      b.set_sub(port_a, sub_alternate, 0x40);  // PA7 not switched to SDA: the part is cut off
      address = 0xA0;
    }
    b.write(i2c_data, address);
    b.write(i2c_ctl, i2cctl::ien | i2cctl::start | i2cctl::txi);
    ASSERT_TRUE(b.wait(i2cstat::ncki)) << unrouted;
    EXPECT_FALSE(b.read(i2c_stat) & i2cstat::ack);
    EXPECT_FALSE(b.requests_of(source::i2c).empty());
    b.run(10'000);  // held: nothing more happens
    EXPECT_TRUE(b.read(i2c_stat) & i2cstat::ncki);
    b.write(i2c_ctl, i2cctl::ien | i2cctl::stop);
    ASSERT_TRUE(b.stopped());
    EXPECT_FALSE(b.read(i2c_stat) & i2cstat::ncki);
    EXPECT_EQ(b.part.log, "");
  }
  // A part that does not acknowledge its address (a busy EEPROM) is a NAK too.
  Bus b;
  b.part.nak_address = true;
  b.write(i2c_data, 0xA0);
  b.write(i2c_ctl, i2cctl::ien | i2cctl::start);
  ASSERT_TRUE(b.wait(i2cstat::ncki));
  b.write(i2c_ctl, i2cctl::ien | i2cctl::stop);
  ASSERT_TRUE(b.stopped());
  EXPECT_EQ(b.part.log, "S50w P");
}

TEST(I2c, AReadTakesBytesUntilTheProgramSetsStop) {
  Bus b;
  b.write(i2c_data, 0xA1);
  b.write(i2c_ctl, i2cctl::ien | i2cctl::start);
  ASSERT_TRUE(b.wait(i2cstat::tdre));
  std::string got;
  for (int n = 3; n > 0; --n) {
    if (n == 1) b.write(i2c_ctl, i2cctl::ien | i2cctl::stop);  // the byte under way is the last
    ASSERT_TRUE(b.wait(i2cstat::rdrf));
    b.run(500);  // SCL held low until the byte is read: no byte meanwhile
    got += std::to_string(b.read(i2c_data)) + " ";
  }
  ASSERT_TRUE(b.stopped());
  EXPECT_EQ(got, "16 17 18 ");
  EXPECT_EQ(b.part.log, "S50r <<<P");
  EXPECT_FALSE(b.read(i2c_stat) & i2cstat::ack);  // the master did not acknowledge the last
}

TEST(I2c, StopWithoutStartDoesNothing) {
  Bus b;
  b.write(i2c_ctl, i2cctl::ien | i2cctl::stop);
  EXPECT_EQ(b.read(i2c_ctl), i2cctl::ien);
  b.run(1000);
  EXPECT_EQ(b.part.log, "");
  EXPECT_EQ(b.read(i2c_stat), i2cstat::tdre);
}

}  // namespace
}  // namespace vboard::periph
