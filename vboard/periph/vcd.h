// A Value Change Dump of the chip's pins, for GTKWave or PulseView.
//
// Every port pin is a 1-bit wire in scope chip.port_x; every pin of the
// alternate-function table also appears under its function's name
// (chip.uart0.TXD0 is the same signal as chip.port_a.PA5), so a function
// added to the table is traced with nothing more here. Times are chip time
// converted to nanoseconds at the part's clock (one cycle = 50 ns at 20 MHz).
//
// The pins are recorded through the GPIO model's levels (a PinListener),
// and the lines of a bus modelled by the byte through its BusTrace
// (wiring.h: vcd_bus_trace): I2C's SCL and SDA as the bus drives them, on
// PA6/PA7 and chip.i2c.SCL/SDA, and each byte on the 8-bit chip.i2c.I2C_BYTE.
// A bus's pins are drawn once its phase has ended; the trace's other
// changes from the phase's start wait for them, so times never go back.
//
//   VcdWriter vcd;
//   if (!vcd_open(vcd, "pins.vcd", gpio, clock_hz, now)) ...;  // the reason in vcd.error
//   gpio.listeners.push_back(vcd_listener(vcd));
//   ...
//   vcd_close(vcd);
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "vboard/periph/adc.h"
#include "vboard/periph/gpio.h"

namespace vboard::periph {

struct VcdWriter {
  std::ofstream out;
  uint64_t clock_hz = 20'000'000;
  Time last = never;  // time of the last "#" line written
  bool unflushed = false;  // changes written since the last vcd_flush
  std::string error;  // why vcd_open failed
  std::array<uint8_t, port_count> levels{};  // every pin as last written
  std::array<Time, size_t(Bus::count)> holds = [] {  // each bus's phase under way since
    std::array<Time, size_t(Bus::count)> none;
    none.fill(never);
    return none;
  }();
  Time held_from = never;  // the earliest of them ...
  std::vector<std::pair<Time, std::string>> held;  // ... and the changes from then on, waiting
};

// Writes the header and every pin's level at time t; with an ADC, its
// inputs too, as real-valued signals in volts (chip.adc.ANA0 ...).
bool vcd_open(VcdWriter& vcd, const std::string& path, const Gpio& gpio, uint64_t clock_hz, Time t,
              const Adc* adc = nullptr);
void vcd_change(VcdWriter& vcd, int port, int bit, bool level, Time t);
PinListener vcd_listener(VcdWriter& vcd);
BusTrace vcd_bus_trace(VcdWriter& vcd);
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
