// The small connections between the peripheral models and the rest of the
// chip: chip time, interrupt requests, pin levels and register ranges.
//
// Chip time is a count of system clock cycles since power-on. Every model
// keeps its own state valid up to a time it was advanced to and never looks
// at a wall clock. A model raises an interrupt request by calling an IrqSink
// with the bit index of the request in IRQ0 (0-7), IRQ1 (8-15) or IRQ2
// (16-23), the numbering the CPU's raise_interrupt takes, and the chip time
// of the request.
#pragma once

#include <cstdint>
#include <limits>

#include "vboard/cpu/cpu.h"

namespace vboard::periph {

using Time = uint64_t;
inline constexpr Time never = std::numeric_limits<Time>::max();

struct IrqSink {
  void* context = nullptr;
  void (*raise)(void* context, int source, Time time) = nullptr;
};

inline void raise(const IrqSink& sink, int source, Time time) {
  if (sink.raise) sink.raise(sink.context, source, time);
}

// A line a model drives (a timer output, a UART's transmit line): called
// with the new level and the chip time of the change, only on changes.
struct LevelOut {
  void* context = nullptr;
  void (*changed)(void* context, bool level, Time time) = nullptr;
};

inline void drive(const LevelOut& out, bool level, Time time) {
  if (out.changed) out.changed(out.context, level, time);
}

// What a bus modelled by the byte (I2C; SPI likewise) did on its pins, for
// the pin trace. Such a model knows a phase's edges only once the phase has
// ended (the acknowledge, the byte read come at its end), later than the
// chip time of the edges: so at a phase's start it holds the trace's later
// changes back (hold), at its end it draws the phase's edges in time order
// (pin, and the byte under way on its bus's byte signal), and release
// writes them merged with what was held back. Each bus holds on its own:
// while one still holds, the changes from its start keep waiting. All
// null: no trace.
enum class Bus : uint8_t { i2c, spi, count };
enum class BusByte : uint8_t { i2c };  // the bus byte signals of the trace (vcd.cpp names them)
struct BusTrace {
  void* context = nullptr;
  void (*hold)(void* context, Bus bus, Time from) = nullptr;
  void (*pin)(void* context, int port, int bit, bool level, Time t) = nullptr;
  void (*byte)(void* context, BusByte which, uint8_t value, Time t) = nullptr;
  void (*release)(void* context, Bus bus) = nullptr;
};

// A model's registers reach the CPU as a range of its I/O map.
using ez8::IoRange;

// One peripheral as the chip sees it: the record a model contributes, and
// all the chip needs to know of it. The chip maps the registers into the
// CPU's I/O table, resets the model with the chip, brings it up to chip time
// and asks for its next event, looping over the records; it knows no model
// by name. Functions left null do nothing (no registers: first > last).
//
// read and write come at chip time t with every model valid up to its next
// event, which is later than t: a read brings only the model's own counters
// to t (reading must not depend on the others); a write may start something
// whose event comes sooner, and the chip asks again. Pins and interrupt
// requests go through the LevelOut and IrqSink the model was wired with.
enum class ResetCause : uint8_t;
struct Peripheral {
  const char* name = "";
  uint16_t first = 1, last = 0;  // its registers, inclusive 12-bit addresses
  // Addresses of the range the model lacks (reserved): they read 00h and
  // are reported as unmodelled. Null: every address is a register.
  bool (*present)(uint16_t address) = nullptr;
  void* context = nullptr;
  uint8_t (*read)(void* context, uint16_t address, Time t) = nullptr;
  void (*write)(void* context, uint16_t address, uint8_t value, Time t) = nullptr;
  void (*reset)(void* context, ResetCause cause, Time t) = nullptr;
  void (*advance)(void* context, Time t) = nullptr;
  Time (*next_event)(const void* context) = nullptr;
  // Clocked models stand while the system clock stops (STOP mode); the
  // clock started again after `stood` cycles.
  bool clocked = true;
  void (*clock_started)(void* context, Time stood, Time t) = nullptr;
  // A read without its side effects, for whatever only looks (null: 00h).
  uint8_t (*peek)(const void* context, uint16_t address, Time t) = nullptr;
  // Its writes start nothing by themselves, and whatever they set going in
  // another model (a pin's edge at a timer input) drops the kept next event
  // itself: a write before the next event then costs as little as a read,
  // and the CPU runs on unless the next event moved (the ports).
  bool keeps_schedule = false;
};

// The chip's resets, one list for every part that takes one. The reset pin
// and the debugger's reset bit are both external resets to the watchdog's
// status (product specification, Reset and Stop Mode Recovery, "Reset
// Sources"); the pin and power-on also end debug mode.
enum class ResetCause : uint8_t { power_on, pin, debugger, watchdog, stop_recovery, stop_recovery_watchdog };

// Interrupt request bits, from the interrupt vector table of the Z8 Encore!
// 64K Series product specification (chapter Interrupt Controller, "Interrupt
// Vectors in Order of Priority"): IRQ0 bit 7 is Timer 2 ... bit 0 the ADC;
// IRQ1 bit n is pin n of port A or D; IRQ2 holds Timer 3, UART 1, DMA and the
// port C pins 3-0.
namespace source {
inline constexpr int adc = 0, spi = 1, i2c = 2;
inline constexpr int uart0_tx = 3, uart0_rx = 4;
inline constexpr int timer0 = 5, timer1 = 6, timer2 = 7;
inline constexpr int port_a_d0 = 8;   // + pin number
inline constexpr int port_c0 = 16;    // + pin number, pins 0-3
inline constexpr int dma = 20, uart1_tx = 21, uart1_rx = 22, timer3 = 23;
}  // namespace source

}  // namespace vboard::periph
