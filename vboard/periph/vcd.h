// A Value Change Dump of the chip's pins, for GTKWave or PulseView.
//
// Every port pin is a 1-bit wire in scope chip.port_x; the UART lines and
// timer pins also appear under their function's name (chip.uart0.TXD0 is the
// same signal as chip.port_a.PA5). Times are chip time converted to
// nanoseconds at the part's clock (one cycle = 50 ns at 20 MHz).
//
//   VcdWriter vcd;
//   if (!vcd_open(vcd, "pins.vcd", gpio, clock_hz, now)) ...;  // the reason in vcd.error
//   gpio.listeners.push_back(vcd_listener(vcd));
//   ...
//   vcd_close(vcd);
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "vboard/periph/adc.h"
#include "vboard/periph/gpio.h"

namespace vboard::periph {

struct VcdWriter {
  std::ofstream out;
  uint64_t clock_hz = 20'000'000;
  Time last = never;  // time of the last "#" line written
  bool unflushed = false;  // changes written since the last vcd_flush
  std::string error;  // why vcd_open failed
};

// Writes the header and every pin's level at time t; with an ADC, its
// inputs too, as real-valued signals in volts (chip.adc.ANA0 ...).
bool vcd_open(VcdWriter& vcd, const std::string& path, const Gpio& gpio, uint64_t clock_hz, Time t,
              const Adc* adc = nullptr);
void vcd_change(VcdWriter& vcd, int port, int bit, bool level, Time t);
PinListener vcd_listener(VcdWriter& vcd);
void vcd_analog(VcdWriter& vcd, int input, double volts, Time t);
AnalogListener vcd_analog_listener(VcdWriter& vcd);
// Hands what was written to the file, so a viewer following it sees it.
void vcd_flush(VcdWriter& vcd);
void vcd_close(VcdWriter& vcd);
// The identifier code of a pin in the dump.
std::string vcd_id(int port, int bit);
// Chip time in the dump's unit (1 ns).
uint64_t vcd_time(uint64_t clock_hz, Time t);

}  // namespace vboard::periph
