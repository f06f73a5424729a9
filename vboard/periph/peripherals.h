// The chip's peripherals wired together: GPIO ports A-H, timers 0-3, UART0
// and UART1 with the host side of their lines, the watchdog, the ADC and the
// I2C and SPI controllers, on one chip clock with one scheduler.
//
// The chip model owns one Peripherals (it must stay in place once wired: the
// models point into it) and:
//   p.irq = {&cpu, raise_request};      // -> raise_interrupt(cpu, source)
//   p.clock = &cpu.cycles;              // chip time of register accesses
//   p.chip = {...};                     // IRQES/IRQPS, reset, messages
//   wire(p, 20'000'000);
//   reset(p, ResetCause::power_on, option_byte, 0);
//   for (IoRange r : register_ranges(p)) map_io(cpu, r);
// then, in its run loop, runs the CPU no further than next_due(p) and calls
// advance_to(p, cpu.cycles). Each model is one Peripheral record (wiring.h);
// reset, advance_to, next_event and the clock loop over the records, and a
// new model is one more add_peripheral in wire(). A program always reads
// the state of the instant it reads (see read_record).
//
// Pins: UART TXD/RXD/CTS/DE and the timer pins reach the ports through the
// alternate functions; the host side of UART n listens on its TXD pin and
// drives its RXD pin, and (attached) holds CTS low: a terminal that is
// always ready. Pin edges on PA/PD (as IRQPS selects, on the edge IRQES
// selects) and on PC0-PC3 (either edge) request the port interrupts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "vboard/periph/adc.h"
#include "vboard/periph/gpio.h"
#include "vboard/periph/host_serial.h"
#include "vboard/periph/i2c.h"
#include "vboard/periph/spi.h"
#include "vboard/periph/timer.h"
#include "vboard/periph/uart.h"
#include "vboard/periph/watchdog.h"
#include "vboard/periph/wiring.h"

namespace vboard::periph {

// What the peripherals need from the rest of the chip; every member may stay
// null (tests): then IRQES and IRQPS read 00h and the events are dropped.
struct ChipHooks {
  void* context = nullptr;
  // The CPU's register file (4096 bytes, at their 12-bit addresses), where
  // the ports read the interrupt controller's IRQ1, IRQ2, IRQES and IRQPS.
  const uint8_t* registers = nullptr;
  // The watchdog timed out: reset the chip (reset = true) or request the
  // watchdog interrupt; in STOP mode either one is a stop-mode recovery.
  void (*watchdog)(void* context, bool reset, Time time) = nullptr;
  // A pin enabled as a stop-mode recovery source changed.
  void (*stop_recovery)(void* context, int port, int bit, Time time) = nullptr;
  // The program touched a register the board does not model (read 00h).
  void (*unmodelled)(void* context, uint16_t address, bool write) = nullptr;
  // A write moved the next event closer: the CPU must stop after its
  // instruction and the chip look again.
  void (*reschedule)(void* context) = nullptr;
};

// An output function's pin, the context of its LevelOut.
struct PinRef {
  Gpio* gpio = nullptr;
  int port = 0, bit = 0;
};

struct Peripherals {
  Peripherals() = default;
  Peripherals(const Peripherals&) = delete;  // the wired models point into it
  Peripherals& operator=(const Peripherals&) = delete;

  // A record with the chip it belongs to: the context of its I/O range.
  struct Attached {
    Peripheral record;
    Peripherals* chip;
  };
  struct Unit {  // a built-in model of several alike: timer n, UART n, host n
    Peripherals* p;
    int n;
  };

  uint64_t clock_hz = 20'000'000;
  const Time* clock = nullptr;  // the CPU's cycle count
  Time now = 0;                 // every model is valid up to here
  IrqSink irq;
  ChipHooks chip;
  Gpio gpio;
  std::array<Timer, 4> timers;
  std::array<Uart, 2> uarts;
  std::array<HostSerial, 2> hosts;
  Watchdog watchdog;
  Adc adc;
  I2c i2c;
  Spi spi;
  std::array<PinRef, 12> outputs;  // what each output function drives
  std::array<uint8_t, port_count> host_lines{};  // the pins the hosts listen to (their TXD)
  Time clock_stopped = never;      // STOP mode since then
  uint8_t option_byte = 0xFF;      // program memory 0000h at the last reset
  std::deque<Attached> records;    // in the order models advance at one instant
  std::array<Unit, 8> units{};     // contexts: timers 0-3, UARTs 4-5, hosts 6-7
  // No model has an event before this (kept by advance_to; 0 once a change
  // from outside may have brought one closer).
  Time next_due = 0;
};

// Connects the models and adds their records; host 0 (UART0's line) is
// attached at 9600 baud, host 1 is not.
void wire(Peripherals& p, uint64_t clock_hz);
// Adds a model's record: from now on it is reset, advanced and asked for
// its next event with the others. Its registers reach the CPU through
// register_range(p, index), which the chip maps.
size_t add_peripheral(Peripherals& p, const Peripheral& record);
ez8::IoRange register_range(Peripherals& p, size_t index);
void reset(Peripherals& p, ResetCause cause, uint8_t option_byte, Time t);
void advance_to(Peripherals& p, Time t);
Time next_event(const Peripherals& p);
// next_event, kept between changes rather than asked of every model.
Time next_due(Peripherals& p);
// The CPU's time, or the models' when they are ahead of it.
inline Time current_time(const Peripherals& p) { return p.clock && *p.clock > p.now ? *p.clock : p.now; }
// Every record's range, then one for all of F00h-FFFh that answers the
// registers nothing models (DMA, reserved: they read 00h and
// are reported): mapped in this order, the first range at an address wins.
std::vector<IoRange> register_ranges(Peripherals& p);

// The host on UART n's line: attached (a terminal is there) or not.
void attach_host(Peripherals& p, int uart, bool attached, uint32_t baud = 9600);
// A byte from the host, on the line from the CPU's time on (or when the
// bytes before it have gone).
void send_to_uart(Peripherals& p, int uart, uint8_t byte);
// STOP mode: the system clock stops, and with it the timers and UARTs; the
// watchdog runs on its own oscillator, the pins and the host lines go on.
// Chip time keeps counting through STOP (the CPU's run loop moves it on with
// wall time, so the watchdog and the host keep their pace).
void stop_clock(Peripherals& p, Time t);
void start_clock(Peripherals& p, Time t);
// The WDT instruction, executed at chip time t.
void refresh_watchdog(Peripherals& p, Time t);
// The unit an unmodelled register belongs to ("I2C", "SPI", "ADC", "DMA" or
// "reserved"), for a message naming it.
const char* unmodelled_unit(uint16_t address);

}  // namespace vboard::periph
