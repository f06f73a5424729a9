// The simulated Z8 Encore! chip as one object: the eZ8 CPU with its
// register file and I/O table, 64 KB of flash program memory with the
// information area and its controller, the peripherals, the on-chip
// debugger's state, one reset and one run loop. Its ports are the debug wire
// (ocd_chip.h parses the frames and calls the chip) and UART0's line
// (uart_port.h), as on the real part.
//
//   Chip chip = make_chip({});
//   advance_chip(chip, chip.cpu.cycles + 1000);   // the program runs
//   set_control(chip, control_debug_mode);        // the debugger stops it
//
// The chip never prints and never fails. It cannot be copied (its parts
// point at each other); a move points them at the new place once. Tests may
// inspect or preset chip.flash, chip.cpu.regs and chip.info directly.
//
// The control register (product specification, On-Chip Debugger, "OCD
// Control Register"): bit 7 debug mode (the CPU stops at the next
// instruction boundary; clearing it runs the CPU), bit 6 breakpoints (a BRK
// stops the CPU; otherwise BRK is a NOP), bit 5 debug acknowledge (the chip
// sends FFh when a BRK stops the CPU), bit 4 break loop (the CPU loops on the
// BRK instead of entering debug mode), bit 3 PC breakpoint (revision 01.20
// on: with breakpoints on, the CPU stops before the instruction at the
// address the counter holds, as on a BRK, but never on the first
// instruction it runs after the debugger lets it go), bit 0 reset. Writing bit 0 resets the
// chip (reset_chip); the bit then reads set once more, as the reset still
// running, and clear from the next read on (the real reset lasts some
// milliseconds, and the maker's tools poll the register every 5 ms until
// the bit clears).
//
// Chip time is the CPU's count of system clocks. advance_chip() runs the CPU
// up to a moment of chip time unless the debugger holds it; a BRK does what
// the debugger's control register says; the peripherals' next event and a
// test's timed request (chip.timed_request) bound each run of the CPU.
//
// Choices where the product specification is silent, kept here:
// - The runtime counter counts from the moment the CPU starts (debug mode
//   left) until it stops (debug mode entered, a BRK). The commands said to
//   overwrite it leave in it: the memory, register and CRC commands 0, the
//   step, stuff and execute commands the clocks of their instruction.
// - Step runs what the CPU does next: one instruction, or the entry of a
//   pending interrupt. Stuff is that step with the first byte of the
//   instruction at PC replaced for the moment. Execute runs the bytes as the
//   instruction at PC; PC moves only by a jump, call or return.
// - A BRK met by a step with breakpoints on leaves the CPU on the BRK.
// - The PC breakpoint (revision 01.20 on) always enters debug mode, even
//   with the break loop bit set: looping needs a BRK to loop on.
// - In debug mode chip time stands still; a halted CPU sleeps through time
//   until an enabled request wakes it; STOP lasts until a reset (a stop-mode
//   recovery is one). The peripherals stand still in debug mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "vboard/chip_options.h"
#include "vboard/chip_peripherals.h"
#include "vboard/cpu/cpu.h"
#include "vboard/flash_controller.h"
#include "vboard/periph/wiring.h"
#include "vboard/trace.h"

namespace vboard {

using periph::ResetCause;

// OCD control register bits.
inline constexpr uint8_t control_debug_mode = 0x80;
inline constexpr uint8_t control_breakpoints = 0x40;
inline constexpr uint8_t control_acknowledge = 0x20;
inline constexpr uint8_t control_break_loop = 0x10;
inline constexpr uint8_t control_pc_breakpoint = 0x08;
inline constexpr uint8_t control_reset = 0x01;
// OCD status register bits: the CPU stopped (debug mode or looping on a
// BRK), the CPU in HALT mode.
inline constexpr uint8_t status_idle = 0x80;
inline constexpr uint8_t status_halt = 0x40;

// An interrupt request raised at a fixed period of chip time: a test's
// stand-in for a peripheral until the peripherals are modelled.
struct TimedRequest {
  int source = -1;        // raise_interrupt's numbering; -1: none
  uint64_t period = 0;    // system clocks
  uint64_t next = 0;      // chip time of the next request
};

// The debug wire's side of the chip: the frame being received (ocd_chip.h).
struct DebugWire {
  bool synced = false;                      // autobaud byte seen
  uint8_t command = 0;
  std::array<uint8_t, 16> header{};
  int header_have = -1;                     // -1: between frames
  uint32_t data_left = 0;                   // data bytes still to come
  uint32_t address = 0;                     // next data address
};

// What the chip holds; `Chip` adds that its parts point at each other.
struct ChipParts {
  ChipOptions options;
  std::array<uint8_t, flash_size> flash{};  // erased: all FFh
  std::array<uint8_t, page_size> info{};    // information area
  bool flash_changed = false;               // set on every change; clear it
  FlashController flash_controller;
  ez8::Cpu cpu;                             // register file, PC, chip time
  // The ports, timers, UARTs and watchdog, in one place for the chip's life
  // (the models point into each other).
  std::unique_ptr<ChipPeripherals> periph;
  DebugWire debug_wire;
  uint8_t control = 0;                      // OCD control register
  int reset_reads = 0;                      // control reads that still see the reset
  bool looping = false;                     // the CPU loops on a BRK
  bool at_breakpoint = false;               // a BRK stopped the CPU
  uint16_t runtime = 0;                     // runtime counter while stopped
  uint16_t counter = 0;                     // written by 01h: the PC breakpoint's address
  bool leaving_debug = false;               // the next instruction is the first of a run
  int32_t trapped_at = -1;                  // an illegal instruction's address, until a reset
  int32_t watchdog_reset_at = -1;           // the PC a watchdog reset cut off, until another reset
  uint64_t run_started = 0;                 // chip time the CPU last started
  std::string to_host;                      // bytes the chip sends unasked
  TimedRequest timed_request;
  Trace trace;                              // an emulator revision's (trace.h)
  std::string notice;                       // for the board's status line; clear it
};

// Not copyable (the parts point at each other); a move points them at
// their new place once.
struct Chip : ChipParts {
  Chip() = default;
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;
  Chip(Chip&& other) noexcept;
  Chip& operator=(Chip&& other) noexcept;
};

// A chip fresh from its power-on reset, not in debug mode: its CPU runs the
// program in flash from the reset vector once time passes.
Chip make_chip(const ChipOptions& options);

// The chip's reset, one for every cause: the registers with a reset value
// take it (the CPU's and the interrupt controller's, the flash controller
// locked with page select and frequency 0, the peripherals'), PC is loaded
// from the vector at 0002h; RAM and flash keep their contents. The debugger
// is not reset by its own reset bit, so a chip in debug mode stays stopped
// at the reset vector; the reset pin (the board's reset key) and power-on
// end debug mode (product specification, On-Chip Debugger, "Exiting DEBUG
// Mode").
void reset_chip(Chip& chip, ResetCause cause);

inline constexpr uint64_t no_event = UINT64_MAX;

enum class ChipState {
  running,
  halted,      // HALT, until an interrupt request
  stopped,     // STOP, until a reset
  debug,       // debug mode
  breakpoint,  // debug mode, entered by a BRK
  looping,     // looping on a BRK (break loop)
};
ChipState chip_state(const Chip& chip);

// Lets chip time pass up to `until`: the CPU runs, takes interrupts, halts,
// meets BRKs; timed requests are raised on time; a reset the peripherals
// asked for (watchdog, stop-mode recovery) happens once they are done.
// Returns early when the debugger holds the CPU (debug mode, a BRK loop).
void advance_chip(Chip& chip, uint64_t until);
// True when only the host (a frame, a key) or the next event can change
// the chip: debug mode, a BRK loop, STOP, HALT with no request pending.
bool chip_idle(const Chip& chip);
// Chip time of the next event, no_event when there is none or time stands
// (debug mode, a BRK loop, STOP).
uint64_t next_event(const Chip& chip);

// A write of the debugger's control register (frames and the board's
// stop/run key): starts and stops the CPU, ends a BRK loop, resets.
void set_control(Chip& chip, uint8_t value);
// The control register as a read sees it (the reset bit fades).
uint8_t read_control(Chip& chip);
uint8_t debug_status(const Chip& chip);
bool debug_mode(const Chip& chip);

// The debugger's instruction commands, in debug mode.
void debug_step(Chip& chip);
void debug_stuff(Chip& chip, uint8_t opcode);
void debug_execute(Chip& chip, std::span<const uint8_t> instruction);

// Program memory and the flash controller as the debugger reaches them.
inline uint8_t read_program(const Chip& chip, uint16_t address) {
  return read_program(chip.flash_controller, address);
}
inline uint8_t flash_status(const Chip& chip) { return flash_status(chip.flash_controller); }
inline void program_byte(Chip& chip, uint16_t address, uint8_t v) {
  program_byte(chip.flash_controller, address, v);
}

// A peripheral added from its record alone (chip_peripherals.h).
inline void add_peripheral(Chip& chip, const periph::Peripheral& record) {
  add_peripheral(*chip.periph, record);
}
// "" for a chip without peripherals (the adapter's in board mode).
inline std::string uart_mismatch(const Chip& chip) { return chip.periph ? uart_mismatch(*chip.periph) : ""; }
inline std::string uart_not_listening(const Chip& chip) {
  return chip.periph ? uart_not_listening(*chip.periph) : "";
}
inline bool open_trace(PinTrace& trace, const std::string& path, Chip& chip) {
  return open_trace(trace, path, *chip.periph);
}

}  // namespace vboard
