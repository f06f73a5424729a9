// STOP mode: the system clock stands still, so the timers and UARTs pause
// where they were; the watchdog's own oscillator and the pins go on.
#include <gtest/gtest.h>

#include <vector>

#include "tests/vboard/periph_board.h"

namespace vboard::periph::test {
namespace {

TEST(StopMode, TimersAndUartsPauseWhileTheWatchdogRunsOn) {
  Board b;
  std::vector<Time> timeouts;
  b.p.chip.context = &timeouts;
  b.p.chip.watchdog = [](void* c, bool, Time t) { static_cast<std::vector<Time>*>(c)->push_back(t); };
  b.write(timer_base(0) + timer_reload_high, 0x03);
  b.write(timer_base(0) + timer_reload_low, 0xE8);  // 1000
  b.write(timer_base(0) + timer_ctl, tctl::ten | int(TimerMode::continuous));
  b.enable_alternate(port_a, 0x20);
  b.write(uart_base(0) + uart_brl, 1);
  b.write(uart_base(0) + uart_brh, 0);
  b.write(uart_base(0) + uart_ctl0, ctl0::ten);
  b.write(uart_base(0) + uart_data, 0x00);  // start bit and 8 zeros: low for 144 cycles
  refresh_watchdog(b.p, 0);                 // time-out after 1024 x 2000 cycles
  b.run(100);
  stop_clock(b.p, b.cycles);
  b.run(3'000'000);
  EXPECT_EQ(timeouts, std::vector<Time>{2'048'000});
  EXPECT_TRUE(b.requests_of(source::timer0).empty());
  EXPECT_FALSE(pin_level(b.p.gpio, port_a, 5));  // the byte stands still mid-frame
  start_clock(b.p, b.cycles);
  b.run(1000);
  // The timer had 900 cycles to go; the byte's last 44 cycles of low line.
  EXPECT_EQ(b.requests_of(source::timer0), std::vector<Time>{3'000'100 + 900});
  ASSERT_FALSE(b.pin(port_a, 5).empty());
  EXPECT_EQ(b.pin(port_a, 5).back().time, 3'000'100u + 44);
  EXPECT_TRUE(b.pin(port_a, 5).back().level);
}

}  // namespace
}  // namespace vboard::periph::test
