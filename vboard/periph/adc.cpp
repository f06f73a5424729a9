#include "vboard/periph/adc.h"

#include <cmath>

namespace vboard::periph {

// 80-pin package: ANA0-ANA7 are PB0-PB7, ANA8-ANA11 PH0-PH3.
bool analog_pin(int input, int& port, int& bit) {
  if (input < 0 || input >= analog_inputs) return false;
  port = input < 8 ? port_b : port_h;
  bit = input & 7;
  return true;
}

int analog_input_at(int port, int bit) {
  if (port == port_b) return bit;
  if (port == port_h && bit < 4) return 8 + bit;
  return -1;
}

void adc_reset(Adc& a) {
  a.ctl = adcctl::vref;
  a.done_at = never;
}

uint8_t adc_read(const Adc& a, uint16_t address) {
  switch (address) {
    case adc_ctl: return a.ctl;
    case adc_high: return uint8_t(a.result >> 2);
    case adc_low: return uint8_t((a.result & 3) << 6);
    default: return 0x00;
  }
}

uint16_t adc_code(const Adc& a, double volts) {
  double reference = (a.ctl & adcctl::vref) ? external_reference : internal_reference;
  double code = std::floor(volts / reference * 1024);
  if (!(code > 0)) return 0;  // below 0 V (and NaN) read 0
  return code >= 1023 ? 1023 : uint16_t(code);
}

// What the selected input carries now: 0 V unless its pin is switched to it.
static double input_volts(const Adc& a) {
  int input = a.ctl & adcctl::anain, port = 0, bit = 0;
  if (!analog_pin(input, port, bit)) return 0;
  bool routed = !a.gpio || ((a.gpio->ports[port].alternate >> bit) & 1);
  return routed ? a.volts[input] : 0;
}

static void start(Adc& a, Time at) {
  a.sampled = adc_code(a, input_volts(a));
  a.done_at = at;
}

// Writing CEN starts a conversion (and one under way starts again);
// clearing it stops the converter.
void adc_write(Adc& a, uint16_t address, uint8_t value, Time t) {
  if (address != adc_ctl) return;
  adc_advance_to(a, t);
  a.ctl = value & (adcctl::cen | adcctl::vref | adcctl::cont | adcctl::anain);
  if (a.ctl & adcctl::cen)
    start(a, t + first_conversion_clocks);
  else
    a.done_at = never;
}

void adc_advance_to(Adc& a, Time t) {
  while (a.done_at <= t) {
    Time done = a.done_at;
    a.result = a.sampled;
    raise(a.irq, source::adc, done);
    if (a.ctl & adcctl::cont) {
      start(a, done + continuous_clocks);
    } else {
      a.ctl &= uint8_t(~adcctl::cen);
      a.done_at = never;
    }
  }
}

void adc_set_input(Adc& a, int input, double volts, Time t) {
  if (input < 0 || input >= analog_inputs || a.volts[input] == volts) return;
  a.volts[input] = volts;
  if (a.listener.changed) a.listener.changed(a.listener.context, input, volts, t);
}

}  // namespace vboard::periph
