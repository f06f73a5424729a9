// Timers in each mode, driven as a program would and watched on their output
// pin (T0OUT on PA1) and input pin (T0IN on PA0): periods, PWM duty, the
// one-shot's end, captured edges, counted edges, the gate.
#include <gtest/gtest.h>

#include <vector>

#include "tests/vboard/periph_board.h"

namespace vboard::periph::test {
namespace {

constexpr uint16_t base = timer_base(0);

uint8_t control(TimerMode mode, int pres_log2 = 0, bool tpol = false) {
  return uint8_t(int(mode) | pres_log2 << tctl::pres_shift | (tpol ? tctl::tpol : 0));
}

// Puts T0IN and T0OUT on their alternate functions, sets count, reload and
// PWM, then the control byte without and with TEN. The pin edges of the
// set-up (PA1 falls as T0OUT takes it over) are forgotten.
void start_timer(Board& b, uint8_t ctl, uint16_t reload, uint16_t pwm = 0, uint16_t count = 1) {
  b.enable_alternate(port_a, 0x03);
  b.edges[port_a * 8 + 1].clear();
  b.write(base + timer_ctl, ctl);
  b.write(base + timer_high, uint8_t(count >> 8));
  b.write(base + timer_low, uint8_t(count));
  b.write(base + timer_reload_high, uint8_t(reload >> 8));
  b.write(base + timer_reload_low, uint8_t(reload));
  b.write(base + timer_pwm_high, uint8_t(pwm >> 8));
  b.write(base + timer_pwm_low, uint8_t(pwm));
  b.write(base + timer_ctl, ctl | tctl::ten);
}

std::vector<Time> edge_times(const Board& b, int port, int bit) {
  std::vector<Time> times;
  for (const Edge& e : b.pin(port, bit)) times.push_back(e.time);
  return times;
}

uint16_t count(Board& b) { return uint16_t(b.read(base + timer_high) << 8 | b.read(base + timer_low)); }

// The board drives T0IN (PA0) to `level` at chip time t.
void input_at(Board& b, Time t, bool level) {
  b.run_to(t);
  gpio_set_external(b.p.gpio, port_a, 0, level, t);
}

TEST(Timer, ContinuousModeRequestsAndTogglesEveryReloadTimesPrescale) {
  Board b;
  b.run(100);
  b.enable_alternate(port_a, 0x02);
  EXPECT_EQ(edge_times(b, port_a, 1), std::vector<Time>{100});  // T0OUT takes PA1: low
  start_timer(b, control(TimerMode::continuous, 2), 1000);  // prescale 4
  b.run(12'100);
  EXPECT_EQ(b.requests_of(source::timer0), (std::vector<Time>{4100, 8100, 12100}));
  EXPECT_EQ(edge_times(b, port_a, 1), (std::vector<Time>{4100, 8100, 12100}));
}

TEST(Timer, OneShotEndsAfterOneReloadWithAOneClockPulse) {
  Board b;
  start_timer(b, control(TimerMode::one_shot, 1), 500);  // prescale 2
  b.run(5000);
  EXPECT_EQ(b.requests_of(source::timer0), std::vector<Time>{1000});
  EXPECT_EQ(b.read(base + timer_ctl) & tctl::ten, 0);
  EXPECT_EQ(count(b), 1);
  ASSERT_EQ(b.pin(port_a, 1).size(), 2u);
  EXPECT_EQ(edge_times(b, port_a, 1), (std::vector<Time>{1000, 1001}));
  EXPECT_TRUE(b.pin(port_a, 1)[0].level);
}

TEST(Timer, PwmDutyFollowsThePwmAndReloadValues) {
  struct Case {
    bool tpol;
    uint16_t pwm;
    Time high, low;  // per period of 1000 ticks
  };
  const Case cases[] = {{false, 250, 750, 250}, {false, 900, 100, 900}, {true, 250, 250, 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pwm);
    Board b;
    start_timer(b, control(TimerMode::pwm, 0, c.tpol), 1000, c.pwm);
    b.run(3000);
    const std::vector<Edge>& out = b.pin(port_a, 1);
    ASSERT_GE(out.size(), 4u);
    size_t i = c.tpol ? 1 : 0;  // TPOL = 1 starts high: the first edge falls
    EXPECT_EQ(out[i].time, Time(c.pwm));
    for (; i + 2 < out.size(); i += 2) {
      EXPECT_EQ(out[i + 1].time - out[i].time, c.tpol ? c.low : c.high);
      EXPECT_EQ(out[i + 2].time - out[i + 1].time, c.tpol ? c.high : c.low);
    }
  }
}

TEST(Timer, CaptureStoresTheCountAtTheSelectedEdge) {
  Board b;
  start_timer(b, control(TimerMode::capture), 0xFFFF);
  input_at(b, 700, false);  // falling: not the selected edge (TPOL = 0: rising)
  input_at(b, 1234, true);
  b.run(10);
  EXPECT_EQ(b.requests_of(source::timer0), std::vector<Time>{1234});
  EXPECT_EQ(b.read(base + timer_pwm_high) << 8 | b.read(base + timer_pwm_low), 1235);
  EXPECT_GT(count(b), 1235);  // counting went on
}

TEST(Timer, CompareRequestsAtTheMatchAndCountsOn) {
  Board b;
  start_timer(b, control(TimerMode::compare), 3000, 0, 2000);
  b.run(1100);
  EXPECT_EQ(b.requests_of(source::timer0), std::vector<Time>{1001});
  EXPECT_EQ(count(b), 3100);  // not reloaded
  EXPECT_EQ(edge_times(b, port_a, 1), std::vector<Time>{1001});
}

TEST(Timer, CounterModeCountsInputEdges) {
  Board b;
  start_timer(b, control(TimerMode::counter, 0, true), 3);  // falling edges
  for (Time t = 100; t < 1000; t += 100) input_at(b, t, (t / 100) % 2 == 0);
  // Edges fall at 100, 300, 500, 700 and 900: the count goes 1, 2, 3, and the
  // edge that finds it at the reload value starts it again from 1.
  EXPECT_EQ(b.requests_of(source::timer0), std::vector<Time>{500});
  EXPECT_EQ(count(b), 3);
}

TEST(Timer, GatedModeCountsOnlyWhileTheInputIsHigh) {
  Board b;
  input_at(b, 0, false);
  start_timer(b, control(TimerMode::gated), 0xFFFF);
  input_at(b, 1000, true);
  input_at(b, 1500, false);  // the gate shuts: a request
  b.run(1000);
  EXPECT_EQ(count(b), 501);
  EXPECT_EQ(b.requests_of(source::timer0), std::vector<Time>{1500});
}

TEST(Timer, CaptureCompareMeasuresThePeriodBetweenEdges) {
  Board b;
  input_at(b, 0, false);
  start_timer(b, control(TimerMode::capture_compare), 5000);
  input_at(b, 1000, true);  // starts the count
  input_at(b, 1100, false);
  input_at(b, 1800, true);  // captures 800 ticks and starts again
  b.run(5100);              // no edge for 5000 ticks: the compare value reloads
  EXPECT_EQ(b.read(base + timer_pwm_high) << 8 | b.read(base + timer_pwm_low), 801);
  EXPECT_EQ(b.requests_of(source::timer0), (std::vector<Time>{1800, 6800}));
}

TEST(Timer, ReadingTheHighByteHoldsTheLowByteOfThatInstant) {
  Board b;
  start_timer(b, control(TimerMode::continuous), 0xFFFF, 0, 0x01F0);
  b.run(0x0F);
  EXPECT_EQ(b.read(base + timer_high), 0x01);  // count 01FFh
  b.run(2);                                    // now 0201h
  EXPECT_EQ(b.read(base + timer_low), 0xFF);
  b.write(base + timer_ctl, 0);  // stopped: the low byte reads directly
  EXPECT_EQ(b.read(base + timer_low), 0x01);
}

TEST(Timer, ReloadHighByteWaitsForTheLowByte) {
  Board b;
  b.write(base + timer_reload_high, 0x12);
  EXPECT_EQ(b.read(base + timer_reload_high), 0xFF);
  b.write(base + timer_reload_low, 0x34);
  EXPECT_EQ(b.read(base + timer_reload_high), 0x12);
  EXPECT_EQ(b.read(base + timer_reload_low), 0x34);
}

TEST(Timer, EachTimerHasItsOwnRegistersPinAndRequest) {
  struct Case {
    int timer, port, bit, source;
  };
  const Case cases[] = {{1, port_c, 1, source::timer1},
                        {2, port_c, 7, source::timer2},
                        {3, port_d, 1, source::timer3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    Board b;
    b.enable_alternate(c.port, uint8_t(1 << c.bit));
    uint16_t tb = timer_base(c.timer);
    EXPECT_EQ(b.read(tb + timer_low), 1);  // reset values
    EXPECT_EQ(b.read(tb + timer_reload_high), 0xFF);
    b.write(tb + timer_reload_high, 0);
    b.write(tb + timer_reload_low, 100);
    b.write(tb + timer_ctl, tctl::ten | int(TimerMode::continuous));
    b.run(250);
    EXPECT_EQ(b.requests_of(c.source), (std::vector<Time>{100, 200}));
    EXPECT_EQ(b.pin(c.port, c.bit).size(), 3u);  // taken over at 0, toggled twice
  }
}

}  // namespace
}  // namespace vboard::periph::test
