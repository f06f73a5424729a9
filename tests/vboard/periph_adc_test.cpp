// The ADC: a conversion's time, its result left-justified in ADCD_H/ADCD_L,
// CEN clearing and the request at its end, continuous conversion, the two
// references and the clamping at both ends, and an input that reaches the
// converter only while its pin is switched to it.
#include <gtest/gtest.h>

#include "tests/vboard/periph_board.h"

namespace vboard::periph {
namespace {

using test::Board;

// ANA0 on PB0 switched to the ADC, `volts` on it.
void wire_input(Board& b, int input, double volts) {
  int port = 0, bit = 0;
  ASSERT_TRUE(analog_pin(input, port, bit));
  b.enable_alternate(port, uint8_t(1 << bit));
  adc_set_input(b.p.adc, input, volts, b.cycles);
}

uint16_t result(Board& b) { return uint16_t(b.read(adc_high) << 2 | b.read(adc_low) >> 6); }

TEST(Adc, OneConversionTakesItsClocksThenClearsCenAndRequestsTheInterrupt) {
  Board b;
  EXPECT_EQ(b.read(adc_ctl), 0x20);  // reset: external reference selected
  wire_input(b, 0, 1.0);
  b.run(10);
  Time start = b.cycles;
  b.write(adc_ctl, 0x80);  // CEN, internal 2.0 V reference, ANA0
  b.run_to(start + first_conversion_clocks - 1);
  EXPECT_EQ(b.read(adc_ctl) & 0x80, 0x80);
  EXPECT_TRUE(b.requests_of(source::adc).empty());
  b.run(1);
  EXPECT_EQ(b.read(adc_ctl), 0x00);
  EXPECT_EQ(b.requests_of(source::adc), std::vector<Time>{start + first_conversion_clocks});
  EXPECT_EQ(result(b), 512);
  EXPECT_EQ(b.read(adc_high), 0x80);  // left-justified: bits 9-2 ...
  EXPECT_EQ(b.read(adc_low), 0x00);   // ... and bits 1-0 on top of the low byte
}

TEST(Adc, CodesFollowTheSelectedReferenceAndClampAtBothEnds) {
  struct Case {
    uint8_t ctl;
    double volts;
    uint16_t code;
  };
  const Case cases[] = {
      {0x80, 0.5, 256},      {0x80, 1.999, 1023}, {0x80, 2.5, 1023}, {0x80, -0.3, 0},
      {0xA0, 1.65, 512},     {0xA0, 3.3, 1023},   {0x80, 0.0019, 0}, {0x80, 0.0021, 1},
  };
  for (const Case& c : cases) {
    Board b;
    wire_input(b, 0, c.volts);
    b.write(adc_ctl, c.ctl);
    b.run(first_conversion_clocks);
    EXPECT_EQ(result(b), c.code) << c.volts << " V, ADCCTL " << int(c.ctl);
    EXPECT_EQ(b.read(adc_low) & 0x3F, 0);
  }
}

TEST(Adc, ContinuousModeConvertsAgainAndFollowsTheInput) {
  Board b;
  wire_input(b, 9, 0.25);  // ANA9 is PH1
  Time start = b.cycles;
  b.write(adc_ctl, 0x90 | 9);
  b.run(first_conversion_clocks);
  EXPECT_EQ(result(b), 128);
  adc_set_input(b.p.adc, 9, 0.5, b.cycles);
  b.run(2 * continuous_clocks);
  EXPECT_EQ(result(b), 256);
  EXPECT_EQ(b.read(adc_ctl) & 0x80, 0x80);  // CEN stays set
  auto times = b.requests_of(source::adc);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[0], start + first_conversion_clocks);
  EXPECT_EQ(test::spacing(times), (std::vector<Time>{continuous_clocks, continuous_clocks}));
  b.write(adc_ctl, 0x00);  // stopped
  b.run(10 * continuous_clocks);
  EXPECT_EQ(b.requests_of(source::adc).size(), 3u);
}

TEST(Adc, AnInputReachesTheConverterOnlyThroughItsPinsAlternateFunction) {
  Board b;
  adc_set_input(b.p.adc, 3, 1.0, b.cycles);  // PB3 left a GPIO pin
  b.write(adc_ctl, 0x83);
  b.run(first_conversion_clocks);
  EXPECT_EQ(result(b), 0);
  b.enable_alternate(port_b, 0x08);
  b.write(adc_ctl, 0x83);
  b.run(first_conversion_clocks);
  EXPECT_EQ(result(b), 512);
  int port = 0, bit = 0;
  EXPECT_FALSE(analog_pin(12, port, bit));
  EXPECT_EQ(analog_input_at(port_h, 3), 11);
  EXPECT_EQ(analog_input_at(port_a, 0), -1);
}

}  // namespace
}  // namespace vboard::periph
