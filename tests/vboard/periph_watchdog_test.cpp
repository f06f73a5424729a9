// The watchdog on its 10 kHz oscillator: enabled by the WDT instruction or
// the option bits, refreshed, timing out into a reset or an interrupt, and
// its reload registers behind the unlock sequence.
#include <gtest/gtest.h>

#include <vector>

#include "tests/vboard/periph_board.h"

namespace vboard::periph::test {
namespace {

constexpr Time tick = 2000;  // one 10 kHz tick at 20 MHz

struct Timeout {
  bool reset;
  Time time;
};

struct WatchedBoard : Board {
  std::vector<Timeout> timeouts;
  explicit WatchedBoard(uint8_t option_byte = 0xFF) {
    p.chip.context = this;
    p.chip.watchdog = [](void* c, bool reset, Time t) {
      static_cast<WatchedBoard*>(c)->timeouts.push_back({reset, t});
    };
    reset(p, ResetCause::power_on, option_byte, 0);
  }
};

TEST(Watchdog, TheFirstWdtInstructionStartsItAndEachOnePostponesTheTimeOut) {
  WatchedBoard b;
  b.run(10 * tick);
  EXPECT_TRUE(b.timeouts.empty());  // not started: erased option bits
  refresh_watchdog(b.p, b.cycles);
  b.run(1000 * tick);
  refresh_watchdog(b.p, b.cycles);  // 24 ticks before the time-out
  b.run(1023 * tick);
  EXPECT_TRUE(b.timeouts.empty());
  b.run(tick);
  ASSERT_EQ(b.timeouts.size(), 1u);
  EXPECT_TRUE(b.timeouts[0].reset);  // WDT_RES erased: a reset
  EXPECT_EQ(b.timeouts[0].time, (10 + 1000 + 1024) * tick);
}

TEST(Watchdog, InterruptModeSetsTheStatusAndRollsOver) {
  WatchedBoard b(0xFF & ~option::wdt_res & ~option::wdt_ao);  // on from reset, interrupt
  EXPECT_EQ(b.read(wdt_ctl), wdtctl::por);
  EXPECT_EQ(b.read(wdt_ctl), 0);  // reading cleared it
  b.run(1024 * tick);
  ASSERT_EQ(b.timeouts.size(), 1u);
  EXPECT_FALSE(b.timeouts[0].reset);
  EXPECT_EQ(b.read(wdt_ctl), wdtctl::wdt);
  b.run(tick);
  EXPECT_EQ(b.read(wdt_upper), 0xFF);  // counting down from FFFFFFh
  EXPECT_EQ(b.read(wdt_high), 0xFF);
  EXPECT_EQ(b.read(wdt_low), 0xFE);
}

TEST(Watchdog, ReloadRegistersTakeWritesOnlyAfterTheUnlockSequence) {
  WatchedBoard b;
  b.write(wdt_low, 0x10);  // locked: ignored
  b.write(wdt_ctl, 0x55);
  b.write(wdt_ctl, 0xAA);
  b.write(wdt_upper, 0x00);
  b.write(wdt_high, 0x00);
  b.write(wdt_low, 0x20);
  b.write(wdt_low, 0x30);  // locked again
  refresh_watchdog(b.p, 0);
  EXPECT_EQ(b.read(wdt_low), 0x20);
  b.run(0x20 * tick);
  ASSERT_EQ(b.timeouts.size(), 1u);
  EXPECT_EQ(b.timeouts[0].time, 0x20 * tick);
}

TEST(Watchdog, ResetCausesShowInTheControlRegister) {
  struct Case {
    ResetCause cause;
    uint8_t status;
  };
  const Case cases[] = {{ResetCause::power_on, wdtctl::por},
                        {ResetCause::pin, wdtctl::ext},
                        {ResetCause::watchdog, wdtctl::wdt},
                        {ResetCause::stop_recovery, wdtctl::stop},
                        {ResetCause::stop_recovery_watchdog, wdtctl::stop | wdtctl::wdt}};
  for (const Case& c : cases) {
    WatchedBoard b;
    reset(b.p, c.cause, 0xFF, 0);
    EXPECT_EQ(b.read(wdt_ctl), c.status);
  }
}

}  // namespace
}  // namespace vboard::periph::test
