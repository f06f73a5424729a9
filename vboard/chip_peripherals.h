// The chip's peripherals (ports, timers, UARTs, watchdog) wired to its CPU:
// their registers in the CPU's I/O table, their requests to its interrupt
// controller, a watchdog time-out or a stop-mode recovery kept as the reset
// the chip's run loop then performs (no model is reset in the middle of its
// own step).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vboard/cpu/cpu.h"
#include "vboard/periph/peripherals.h"
#include "vboard/periph/vcd.h"

namespace vboard {

struct ChipPeripherals {
  periph::Peripherals p;
  ez8::Cpu* cpu = nullptr;                   // the chip's CPU (its place: the chip points it)
  std::string* notice = nullptr;             // the chip's line for the board's status
  uint16_t last_unmodelled = 0;              // reported once until another
  std::optional<periph::ResetCause> pending_reset;  // found while the models advanced
};

// Wires the peripherals at this clock and maps their registers into the
// CPU's I/O table after whatever it already holds.
void attach_peripherals(ChipPeripherals& cp, ez8::Cpu& cpu, std::string& notice, uint64_t clock_hz);
// Adds a peripheral from its record alone: its registers take over their
// addresses in the CPU's I/O table, and the chip resets, advances and
// schedules it with the others from now on.
void add_peripheral(ChipPeripherals& cp, const periph::Peripheral& record);
// The peripherals' part of a chip reset; option_byte: program memory 0000h.
void reset_peripherals(ChipPeripherals& cp, periph::ResetCause cause, uint8_t option_byte);
// Chip time of the peripherals' next event.
uint64_t peripherals_next_event(ChipPeripherals& cp);
// Brings the peripherals up to the CPU's time; the reset they asked for, if any.
std::optional<periph::ResetCause> advance_peripherals(ChipPeripherals& cp);
// The CPU executed WDT or STOP.
void on_wdt(ChipPeripherals& cp);
void on_stop(ChipPeripherals& cp);

// "" while UART0 is off or its rate is within 4 % of its port's 9600, else
// a warning such as "UART0 at 19231 baud, its port at 9600: bytes garble".
std::string uart_mismatch(const ChipPeripherals& cp);

// "" while UART0 can hear its port (receiver on, PA4 switched to RXD0), else
// a hint that says what the program has not set up.
std::string uart_not_listening(const ChipPeripherals& cp);

// The pins' Value Change Dump (--trace): every pin, UART line and I2C bus
// line (periph/vcd.h) from the moment it opens, in chip time.
struct PinTrace {
  periph::VcdWriter vcd;
  bool open = false;
};
// False when the file cannot be written (the reason in trace.vcd.error).
bool open_trace(PinTrace& trace, const std::string& path, ChipPeripherals& cp);
void close_trace(PinTrace& trace);

}  // namespace vboard
