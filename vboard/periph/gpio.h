// GPIO ports A-H of the Z8F6423 (80-pin package: ports A-G of 8 pins, port
// H of 4), after the GPIO chapter of the Z8 Encore! 64K Series product
// specification.
//
// Registers per port (base FD0h + 4 x port): PxADDR selects which
// sub-register PxCTL reaches (01h data direction, 02h alternate function,
// 03h output control (open drain), 04h high drive, 05h stop-mode recovery
// source); PxIN reads the pins; PxOUT holds the output data.
//
// A pin's level follows, in order: the chip driving it (the alternate
// function's output when AF is set and the function is an output, else PxOUT
// when the direction bit is 0; with open drain a 1 lets the pin go), then the
// board driving it (set_external), then the board's pull-up: an undriven pin
// reads high. Each change is stamped with its chip time and told to the
// chip's PortListener (edge interrupts, stop-mode recovery, the host side of
// a UART), once a port, and to every PinListener (the VCD trace), once a pin.
// An alternate input (timer input, UART receive, CTS) sees the pin while its
// AF bit is set and a quiet high line otherwise: with the alternate function
// off, nothing of the line reaches the peripheral, nor the peripheral's
// output the line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vboard/periph/wiring.h"

namespace vboard::periph {

enum Port { port_a, port_b, port_c, port_d, port_e, port_f, port_g, port_h, port_count };

inline constexpr uint16_t gpio_first = 0xFD0, gpio_last = 0xFEF;
inline constexpr uint16_t port_address(int port, int offset) { return gpio_first + 4 * port + offset; }
inline constexpr int reg_addr = 0, reg_ctl = 1, reg_in = 2, reg_out = 3;  // offsets
inline constexpr uint8_t sub_direction = 1, sub_alternate = 2, sub_open_drain = 3,
                         sub_high_drive = 4, sub_stop_recovery = 5;

struct PinListener {
  void* context = nullptr;
  void (*changed)(void* context, int port, int bit, bool level, Time time) = nullptr;
};

// The same for a whole port at once: the pins that changed (a mask) and
// every pin's level now. One call a write however many pins change, and
// none while no pin it hears changes (the pins in `hears`, and each port's
// stop-mode recovery sources), which keeps a program that writes a port all
// the time fast.
struct PortListener {
  void* context = nullptr;
  void (*changed)(void* context, int port, uint8_t changed, uint8_t levels, Time time) = nullptr;
  std::array<uint8_t, port_count> hears = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // per port
};

struct GpioPort {
  uint8_t addr = 0;         // PxADDR
  uint8_t direction = 0xFF; // 1 = input
  uint8_t alternate = 0;
  uint8_t open_drain = 0;
  uint8_t high_drive = 0;
  uint8_t stop_recovery = 0;
  uint8_t out = 0;          // PxOUT
  uint8_t alt_out = 0xFF;   // levels the alternate output functions drive
  uint8_t alt_released = 0; // ... except these, which they let go now (SPI's SS as an input)
  uint8_t ext_level = 0xFF; // levels the board drives ...
  uint8_t ext_driven = 0;   // ... on these pins
  uint8_t level = 0xFF;     // pin levels now
  uint8_t alt_in = 0xFF;    // what the alternate input functions see
  uint8_t chip_driven = 0;  // pins the chip drives now (its level wins over the board's)
};

struct Gpio {
  std::array<GpioPort, port_count> ports{};
  std::vector<PinListener> listeners;  // told of every pin change
  PortListener port_listener;          // the chip's own (interrupts, recovery, host lines)
  // One alternate input function per pin at most.
  std::array<std::array<PinListener, 8>, port_count> inputs{};
};

// Pins the package has: PH4-PH7 do not exist (they read 0 and never change).
inline constexpr uint8_t present_pins(int port) { return port == port_h ? 0x0F : 0xFF; }

// The modelled alternate functions: "uart0" "TXD" is PA5, an output, known
// on the chip's pin list as TXD0.
struct AlternateFunction {
  std::string_view unit, name, label;
  int port, bit;
  bool output;  // the function drives the pin (else it only listens)
};
std::span<const AlternateFunction> alternate_functions();
const AlternateFunction& alternate_function(std::string_view unit, std::string_view name);
// Pins whose alternate function drives the pin (timer outputs, TXD, DE).
uint8_t alternate_outputs(int port);

void gpio_reset(Gpio& g, Time t);
uint8_t gpio_read(Gpio& g, uint16_t address);
void gpio_write(Gpio& g, uint16_t address, uint8_t value, Time t);

// The level an alternate output function drives (used while its AF bit is set).
void gpio_drive_alternate(Gpio& g, int port, int bit, bool level, Time t);
// An alternate output function lets its pin go (released) or drives it again.
void gpio_release_alternate(Gpio& g, int port, int bit, bool released, Time t);
// The board drives a pin (a button, the host's transmit line) ...
void gpio_set_external(Gpio& g, int port, int bit, bool level, Time t);
// ... or lets it go.
void gpio_release_external(Gpio& g, int port, int bit, Time t);

inline bool pin_level(const Gpio& g, int port, int bit) { return (g.ports[port].level >> bit) & 1; }
inline bool alternate_input(const Gpio& g, int port, int bit) {
  return (g.ports[port].alt_in >> bit) & 1;
}

}  // namespace vboard::periph
