// The analog-to-digital converter of the Z8F6423: a 10-bit converter behind
// a multiplexer of twelve analog inputs, ANA0-ANA7 on PB0-PB7 and ANA8-ANA11
// on PH0-PH3 (product specification, "Analog-to-Digital Converter" and the
// GPIO chapter's "Port Alternate Functions").
//
// Registers: ADCCTL (F70h: CEN starts a conversion, VREF 1 = external
// reference, CONT continuous, ANAIN the input), ADCD_H (F72h, result bits
// 9-2) and ADCD_L (F73h, bits 1-0 in bits 7-6); F71h is reserved.
//
// An input reaches the converter only while its pin's alternate function is
// selected (PxAF set); otherwise the converter sees 0 V. The board puts the
// voltages on the inputs (adc_set_input); the converter samples the input
// when a conversion starts and the result is in the data registers, CEN
// clear and the ADC's interrupt requested when it ends. In continuous mode
// a result follows every `continuous_clocks` after the first, CEN stays set,
// and each result requests the interrupt. Times, the internal reference and
// the external reference's voltage are in CHOICES.md.
#pragma once

#include <array>
#include <cstdint>

#include "vboard/periph/gpio.h"
#include "vboard/periph/wiring.h"

namespace vboard::periph {

inline constexpr uint16_t adc_ctl = 0xF70, adc_high = 0xF72, adc_low = 0xF73;
inline constexpr int analog_inputs = 12;
inline constexpr uint64_t first_conversion_clocks = 5129, continuous_clocks = 256;
inline constexpr double internal_reference = 2.0, external_reference = 3.3;  // volts

namespace adcctl {
inline constexpr uint8_t cen = 0x80, vref = 0x20, cont = 0x10, anain = 0x0F;
}

// Told of each change of an input's voltage (the trace).
struct AnalogListener {
  void* context = nullptr;
  void (*changed)(void* context, int input, double volts, Time time) = nullptr;
};

struct Adc {
  uint8_t ctl = adcctl::vref;
  uint16_t result = 0;          // the 10-bit result of the last conversion
  uint16_t sampled = 0;         // the conversion under way
  Time done_at = never;         // its end
  std::array<double, analog_inputs> volts{};  // what the board puts on each input
  const Gpio* gpio = nullptr;   // whether each input's pin is switched to it
  IrqSink irq;
  AnalogListener listener;
};

// The pin of ANAn, as port and bit; false for an input the part lacks.
bool analog_pin(int input, int& port, int& bit);
// The analog input on a pin, -1 for none.
int analog_input_at(int port, int bit);

void adc_reset(Adc& a);
uint8_t adc_read(const Adc& a, uint16_t address);
void adc_write(Adc& a, uint16_t address, uint8_t value, Time t);
void adc_advance_to(Adc& a, Time t);
inline Time adc_next_event(const Adc& a) { return a.done_at; }
void adc_set_input(Adc& a, int input, double volts, Time t);
// The 10-bit code for a voltage against the reference the control selects.
uint16_t adc_code(const Adc& a, double volts);

}  // namespace vboard::periph
