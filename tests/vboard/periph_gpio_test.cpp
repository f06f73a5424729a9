// GPIO ports as a program sets them up: sub-registers through PxADDR and
// PxCTL, direction, open drain, alternate functions, and the port interrupts
// and stop-mode recovery sources their pins raise.
#include <gtest/gtest.h>

#include <vector>

#include "tests/vboard/periph_board.h"

namespace vboard::periph::test {
namespace {

TEST(Gpio, RegistersStartAtTheirResetValues) {
  Board b;
  for (int port = 0; port < port_count; ++port) {
    SCOPED_TRACE(port);
    EXPECT_EQ(b.read(port_address(port, reg_addr)), 0);
    EXPECT_EQ(b.read(port_address(port, reg_out)), 0);
    EXPECT_EQ(b.sub(port, sub_direction), 0xFF);  // all inputs
    for (uint8_t sub : {sub_alternate, sub_open_drain, sub_high_drive, sub_stop_recovery})
      EXPECT_EQ(b.sub(port, sub), 0);
    // Undriven inputs read high but PA3, where the attached terminal holds
    // CTS0 low; port H has pins 0-3 only.
    uint8_t pins = port == port_a ? 0xF7 : port == port_h ? 0x0F : 0xFF;
    EXPECT_EQ(b.read(port_address(port, reg_in)), pins);
  }
}

TEST(Gpio, OutputsDriveTheirPinsAndInputsReadTheBoard) {
  Board b;
  const uint16_t in = port_address(port_b, reg_in), out = port_address(port_b, reg_out);
  b.set_sub(port_b, sub_direction, 0xF0);  // B0-B3 outputs
  b.run(10);
  b.write(out, 0x5A);
  EXPECT_EQ(b.read(in), 0xFA);  // inputs B4-B7 still pulled high
  gpio_set_external(b.p.gpio, port_b, 7, false, b.cycles);
  gpio_set_external(b.p.gpio, port_b, 0, true, b.cycles);  // outputs win over the board
  EXPECT_EQ(b.read(in), 0x7A);
  // Each change is a pin edge with its chip time: B1 fell when it became an
  // output driving 0, and rose with the write at 10.
  const std::vector<Edge>& b1 = b.pin(port_b, 1);
  ASSERT_EQ(b1.size(), 2u);
  EXPECT_EQ(b1[0].time, 0u);
  EXPECT_FALSE(b1[0].level);
  EXPECT_EQ(b1[1].time, 10u);
  EXPECT_TRUE(b1[1].level);
}

TEST(Gpio, OpenDrainLetsTheBoardPullAOneDown) {
  Board b;
  b.set_sub(port_c, sub_direction, 0x00);
  b.set_sub(port_c, sub_open_drain, 0x01);
  b.write(port_address(port_c, reg_out), 0x01);
  EXPECT_EQ(b.read(port_address(port_c, reg_in)) & 1, 1);  // released: pulled up
  gpio_set_external(b.p.gpio, port_c, 0, false, b.cycles);
  EXPECT_EQ(b.read(port_address(port_c, reg_in)) & 1, 0);
  b.set_sub(port_c, sub_open_drain, 0x00);  // push-pull drives the 1
  EXPECT_EQ(b.read(port_address(port_c, reg_in)) & 1, 1);
}

TEST(Gpio, AlternateFunctionChoosesBetweenTheTimerAndPxOut) {
  Board b;
  b.set_sub(port_a, sub_direction, 0x00);
  b.write(port_address(port_a, reg_out), 0x02);  // PA1 high as a GPIO output
  b.write(timer_base(0) + timer_reload_high, 0);
  b.write(timer_base(0) + timer_reload_low, 50);
  b.write(timer_base(0) + timer_ctl, tctl::ten | int(TimerMode::continuous));
  b.run(200);
  EXPECT_TRUE(pin_level(b.p.gpio, port_a, 1));  // the timer's toggles do not reach it
  size_t before = b.pin(port_a, 1).size();
  b.set_sub(port_a, sub_alternate, 0x02);  // T0OUT (low after 4 toggles) takes PA1
  b.run(200);
  EXPECT_EQ(b.pin(port_a, 1).size() - before, 5u);  // taken over, toggled at 250 ... 400
  b.set_sub(port_a, sub_alternate, 0x00);  // back to PxOUT: high
  EXPECT_TRUE(pin_level(b.p.gpio, port_a, 1));
}

TEST(Gpio, PortPinsRequestInterruptsOnTheSelectedEdge) {
  struct Case {
    const char* what;
    uint8_t irqes, irqps;
    int port, bit;
    bool level;  // the pin goes there
    int source;  // -1: none
    uint8_t pending = 0;  // IRQ1 (ports A and D) or IRQ2 (port C) before the edge
  };
  const Case cases[] = {
      {"PA7 falling", 0x00, 0x00, port_a, 7, false, source::port_a_d0 + 7},
      {"PA7 rising, falling chosen", 0x00, 0x00, port_a, 7, true, -1},
      {"PA7 rising chosen", 0x80, 0x00, port_a, 7, true, source::port_a_d0 + 7},
      {"PD7 while PA7 is chosen", 0x00, 0x00, port_d, 7, false, -1},
      {"PD7 chosen", 0x00, 0x80, port_d, 7, false, source::port_a_d0 + 7},
      {"PC2 falling", 0x00, 0x00, port_c, 2, false, source::port_c0 + 2},
      {"PC2 rising", 0x00, 0x00, port_c, 2, true, source::port_c0 + 2},
      {"PC5: no interrupt", 0x00, 0x00, port_c, 5, false, -1},
      {"PA7 falling, its request pending", 0x00, 0x00, port_a, 7, false, -1, 0x80},
      {"PA7 falling, PA6's pending", 0x00, 0x00, port_a, 7, false, source::port_a_d0 + 7, 0x40},
      {"PC2 falling, its request pending", 0x00, 0x00, port_c, 2, false, -1, 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    b.irqes = c.irqes;
    b.irqps = c.irqps;
    if (c.level) gpio_set_external(b.p.gpio, c.port, c.bit, false, 0);
    b.registers[c.port == port_c ? ez8::reg_irq2 : ez8::reg_irq1] = c.pending;
    b.requests.clear();
    gpio_set_external(b.p.gpio, c.port, c.bit, c.level, 100);
    if (c.source < 0) {
      EXPECT_TRUE(b.requests.empty());
    } else {
      ASSERT_EQ(b.requests.size(), 1u);
      EXPECT_EQ(b.requests[0].source, c.source);
      EXPECT_EQ(b.requests[0].time, 100u);
    }
  }
}

// Writes of PxOUT take a short way; whatever a program writes, the pins
// must stand as the whole port's recomputation puts them, every edge told
// to the pins' listeners and to the port interrupts. Random writes to ports
// A and H (four pins only) with the board driving some pins, with and
// without a pin listener.
TEST(Gpio, PortWritesLeaveThePinsAsTheWholeRecomputationDoes) {
  for (bool listened : {true, false}) {
    SCOPED_TRACE(listened);
    Board b;
    if (!listened) b.p.gpio.listeners.clear();
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    for (int step = 0; step < 3000; ++step) {
      int port = next(2) ? port_a : port_h;
      uint8_t value = uint8_t(next(256));
      b.cycles = Time(step);
      b.requests.clear();
      uint8_t before = b.read(port_address(port, reg_in));
      switch (next(8)) {
        case 0: b.set_sub(port, uint8_t(sub_direction + next(3)), value); break;  // direction, AF, open drain
        case 1: gpio_set_external(b.p.gpio, port, int(next(4)), next(2), b.cycles); break;
        case 2: gpio_release_external(b.p.gpio, port, int(next(4)), b.cycles); break;
        default: b.write(port_address(port, reg_out), value); break;
      }
      uint8_t after = b.read(port_address(port, reg_in));
      if (port == port_a) {  // falling edges request IRQ1 (no request is ever pending here)
        std::vector<int> expected, seen;
        for (int bit = 0; bit < 8; ++bit)
          if ((before >> bit & 1) && !(after >> bit & 1)) expected.push_back(source::port_a_d0 + bit);
        for (const Request& r : b.requests) seen.push_back(r.source);
        ASSERT_EQ(seen, expected) << "step " << step;
      }
      size_t edges = 0;
      for (int bit = 0; bit < 8; ++bit) edges += b.pin(port, bit).size();
      b.write(port_address(port, reg_addr), 0);  // sub-register 0: PxCTL reaches nothing ...
      b.write(port_address(port, reg_ctl), 0);   // ... and the port is recomputed
      size_t edges_after = 0;
      for (int bit = 0; bit < 8; ++bit) edges_after += b.pin(port, bit).size();
      ASSERT_EQ(b.read(port_address(port, reg_in)), after) << "step " << step;
      ASSERT_EQ(edges_after, edges) << "step " << step;
      ASSERT_EQ(after & ~present_pins(port), 0) << "step " << step;
    }
  }
}

TEST(Gpio, StopModeRecoverySourcesReportTheirChanges) {
  Board b;
  struct Seen { int port, bit; Time time; };
  std::vector<Seen> seen;
  b.p.chip.context = &seen;
  b.p.chip.stop_recovery = [](void* c, int port, int bit, Time t) {
    static_cast<std::vector<Seen>*>(c)->push_back({port, bit, t});
  };
  gpio_set_external(b.p.gpio, port_e, 4, false, 10);  // not a source
  b.set_sub(port_e, sub_stop_recovery, 0x10);
  gpio_set_external(b.p.gpio, port_e, 4, true, 20);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].port, port_e);
  EXPECT_EQ(seen[0].bit, 4);
  EXPECT_EQ(seen[0].time, 20u);
}

TEST(Gpio, UnmodelledRegistersAreReported) {
  Board b;
  std::vector<uint16_t> seen;
  b.p.chip.context = &seen;
  b.p.chip.unmodelled = [](void* c, uint16_t address, bool) {
    static_cast<std::vector<uint16_t>*>(c)->push_back(address);
  };
  EXPECT_EQ(b.read(0xFB1), 0);  // DMA 0 I/O address
  b.write(0xF06, 1);            // between timer 0's PWM and control registers
  b.write(0xFF5, 1);
  EXPECT_EQ(seen, (std::vector<uint16_t>{0xFB1, 0xF06, 0xFF5}));
  EXPECT_STREQ(unmodelled_unit(0xF52), "I2C");
  EXPECT_STREQ(unmodelled_unit(0xF06), "reserved");
}

}  // namespace
}  // namespace vboard::periph::test
