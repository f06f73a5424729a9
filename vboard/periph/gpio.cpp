#include "vboard/periph/gpio.h"

#include <bit>

namespace vboard::periph {

// Alternate functions of the 80-pin package (GPIO chapter, "Port Alternate
// Functions"). The ADC inputs and RCOUT are not modelled: with their AF
// bit set the pin floats.
static constexpr AlternateFunction functions[] = {
    {"timer0", "TIN", "T0IN", port_a, 0, false}, {"timer0", "TOUT", "T0OUT", port_a, 1, true},
    {"uart0", "DE", "DE0", port_a, 2, true},     {"uart0", "CTS", "CTS0", port_a, 3, false},
    {"uart0", "RXD", "RXD0", port_a, 4, false},  {"uart0", "TXD", "TXD0", port_a, 5, true},
    {"timer1", "TIN", "T1IN", port_c, 0, false}, {"timer1", "TOUT", "T1OUT", port_c, 1, true},
    {"timer2", "TIN", "T2IN", port_c, 6, false}, {"timer2", "TOUT", "T2OUT", port_c, 7, true},
    {"timer3", "TIN", "T3IN", port_d, 0, false}, {"timer3", "TOUT", "T3OUT", port_d, 1, true},
    {"uart1", "DE", "DE1", port_d, 3, true},     {"uart1", "RXD", "RXD1", port_d, 4, false},
    {"uart1", "TXD", "TXD1", port_d, 5, true},   {"uart1", "CTS", "CTS1", port_d, 6, false},
    // The I2C lines: the bus is modelled by the byte (i2c.h), the pins float.
    {"i2c", "SCL", "SCL", port_a, 6, false},     {"i2c", "SDA", "SDA", port_a, 7, false},
    // The SPI master drives SS (as SPIMODE says), SCK and MOSI, and listens
    // on MISO; while it lets a line go (spi.h) the pin floats.
    {"spi", "SS", "SS", port_c, 2, true},        {"spi", "SCK", "SCK", port_c, 3, true},
    {"spi", "MOSI", "MOSI", port_c, 4, true},    {"spi", "MISO", "MISO", port_c, 5, false},
};

std::span<const AlternateFunction> alternate_functions() { return functions; }

const AlternateFunction& alternate_function(std::string_view unit, std::string_view name) {
  for (const AlternateFunction& f : functions)
    if (f.unit == unit && f.name == name) return f;
  return functions[0];  // callers name functions from this table only
}

// Per port, from the table once: every pin update asks.
static constexpr std::array<uint8_t, port_count> output_masks = [] {
  std::array<uint8_t, port_count> masks{};
  for (const AlternateFunction& f : functions)
    if (f.output) masks[f.port] |= uint8_t(1 << f.bit);
  return masks;
}();

uint8_t alternate_outputs(int port) { return output_masks[port]; }

// The pins the chip drives (an output, an alternate output function).
static uint8_t chip_driving(const GpioPort& p, int port, uint8_t& chip_value) {
  uint8_t af = p.alternate & alternate_outputs(port) & ~p.alt_released;
  uint8_t chip_drives = af | (~p.alternate & ~p.direction);
  chip_value = (af & p.alt_out) | (~p.alternate & p.out);
  return chip_drives & ~(p.open_drain & chip_value) & present_pins(port);  // open drain: a 1 lets go
}

static uint8_t resolve_level(const GpioPort& p, int port, uint8_t& chip_drives) {
  uint8_t chip_value = 0;
  chip_drives = chip_driving(p, port, chip_value);
  uint8_t board = ~chip_drives & p.ext_driven;
  uint8_t pulled_up = ~chip_drives & ~p.ext_driven;
  uint8_t level = (chip_drives & chip_value) | (board & p.ext_level) | pulled_up;
  return level & present_pins(port);
}

static void notify(const PinListener& l, int port, int bit, bool level, Time t) {
  if (l.changed) l.changed(l.context, port, bit, level, t);
}

// Pin by pin: the listeners of every pin, and the alternate input functions.
static void tell_pins(Gpio& g, int port, uint8_t level_changes, uint8_t level, uint8_t input_changes,
                      uint8_t alt_in, Time t) {
  if (g.listeners.empty()) level_changes = 0;
  for (unsigned changes = level_changes | input_changes; changes; changes &= changes - 1) {
    int bit = std::countr_zero(changes);
    if ((level_changes >> bit) & 1)
      for (const PinListener& l : g.listeners) notify(l, port, bit, (level >> bit) & 1, t);
    if ((input_changes >> bit) & 1) notify(g.inputs[port][bit], port, bit, (alt_in >> bit) & 1, t);
  }
}

// The port's listener, then the pins'.
[[gnu::noinline]] static void tell_all(Gpio& g, int port, bool port_heard, uint8_t level_changes,
                                       uint8_t input_changes, Time t) {
  uint8_t level = g.ports[port].level, alt_in = g.ports[port].alt_in;
  const PortListener& heard = g.port_listener;
  if (port_heard) heard.changed(heard.context, port, level_changes, level, t);
  tell_pins(g, port, level_changes, level, input_changes, alt_in, t);
}

// Tells those who hear the pins that changed (a write that moves no pin
// anyone hears costs only the computing; with no pin listener, the port's
// is called last, with nothing left to do here). The port's new state is
// stored before anyone hears of it, so a listener may change pins again (a
// timer output answering its input).
[[gnu::always_inline]] static inline void tell(Gpio& g, int port, uint8_t level_changes, uint8_t input_changes, Time t) {
  const GpioPort& p = g.ports[port];
  const PortListener& heard = g.port_listener;
  bool port_heard = (level_changes & (heard.hears[port] | p.stop_recovery)) && heard.changed;
  bool pins_heard = input_changes || (level_changes && !g.listeners.empty());
  if (pins_heard) return tell_all(g, port, port_heard, level_changes, input_changes, t);
  if (port_heard) heard.changed(heard.context, port, level_changes, p.level, t);
}

// Recomputes a port's pins after any change.
static void update(Gpio& g, int port, Time t) {
  GpioPort& p = g.ports[port];
  uint8_t level = resolve_level(p, port, p.chip_driven);
  uint8_t alt_in = (p.alternate & level) | ~p.alternate;
  uint8_t level_changes = (level ^ p.level) & present_pins(port);
  uint8_t input_changes = alt_in ^ p.alt_in;
  p.level = level;
  p.alt_in = alt_in;
  if (level_changes | input_changes) tell(g, port, level_changes, input_changes, t);
}

// A write of PxOUT, the one a busy program makes all the time: its plain
// outputs (no alternate function, not open drain) take the new bits and
// nothing else moves (an alternate input sees a quiet line on them). An
// open-drain pin whose bit moved lets go or pulls: the whole port again.
static void write_out(Gpio& g, int port, uint8_t value, Time t) {
  GpioPort& p = g.ports[port];
  uint8_t moved = value ^ p.out;
  p.out = value;
  if (moved & p.open_drain) return update(g, port, t);
  uint8_t plain_outputs = uint8_t(~p.alternate & ~p.direction & ~p.open_drain) & present_pins(port);
  uint8_t changes = moved & plain_outputs;
  p.level ^= changes;
  if (changes) tell(g, port, changes, 0, t);
}

// Registers to their reset values (all pins inputs, no alternate function);
// what the board drives and what the peripherals output stay.
void gpio_reset(Gpio& g, Time t) {
  for (int port = 0; port < port_count; ++port) {
    GpioPort& p = g.ports[port];
    p.addr = p.alternate = p.open_drain = p.high_drive = p.stop_recovery = p.out = 0;
    p.direction = 0xFF;
    update(g, port, t);
  }
}

static uint8_t* sub_register(GpioPort& p) {
  switch (p.addr) {
    case sub_direction: return &p.direction;
    case sub_alternate: return &p.alternate;
    case sub_open_drain: return &p.open_drain;
    case sub_high_drive: return &p.high_drive;
    case sub_stop_recovery: return &p.stop_recovery;
    default: return nullptr;  // 00h and 06h-FFh: no function
  }
}

uint8_t gpio_read(Gpio& g, uint16_t address) {
  unsigned offset = address - gpio_first;
  GpioPort& p = g.ports[offset / 4];
  switch (offset % 4) {
    case reg_addr: return p.addr;
    case reg_ctl: {
      uint8_t* sub = sub_register(p);
      return sub ? *sub : 0x00;
    }
    case reg_in: return p.level;
    default: return p.out;
  }
}

void gpio_write(Gpio& g, uint16_t address, uint8_t value, Time t) {
  unsigned offset = address - gpio_first;
  int port = int(offset / 4);
  if (offset % 4 == reg_out) return write_out(g, port, value, t);
  GpioPort& p = g.ports[port];
  switch (offset % 4) {
    case reg_addr: p.addr = value; return;
    case reg_ctl:
      if (uint8_t* sub = sub_register(p)) *sub = value;
      break;
    default: return;  // PxIN is read-only
  }
  update(g, port, t);
}

static void set_bit(uint8_t& byte, int bit, bool value) {
  byte = value ? byte | (1 << bit) : byte & ~(1 << bit);
}

void gpio_drive_alternate(Gpio& g, int port, int bit, bool level, Time t) {
  set_bit(g.ports[port].alt_out, bit, level);
  update(g, port, t);
}

void gpio_release_alternate(Gpio& g, int port, int bit, bool released, Time t) {
  uint8_t was = g.ports[port].alt_released;
  set_bit(g.ports[port].alt_released, bit, released);
  if (g.ports[port].alt_released != was) update(g, port, t);
}

void gpio_set_external(Gpio& g, int port, int bit, bool level, Time t) {
  set_bit(g.ports[port].ext_level, bit, level);
  set_bit(g.ports[port].ext_driven, bit, true);
  update(g, port, t);
}

void gpio_release_external(Gpio& g, int port, int bit, Time t) {
  set_bit(g.ports[port].ext_driven, bit, false);
  update(g, port, t);
}

}  // namespace vboard::periph
