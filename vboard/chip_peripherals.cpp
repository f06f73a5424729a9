// The peripherals inside the chip.
#include "vboard/chip_peripherals.h"

#include <cmath>
#include <cstdio>

namespace vboard {
namespace {

ChipPeripherals& of(void* context) { return *static_cast<ChipPeripherals*>(context); }

void raise_request(void* context, int source, periph::Time) {
  ez8::raise_interrupt(*of(context).cpu, source);
}

bool in_stop(const ChipPeripherals& cp) { return cp.cpu->state == ez8::RunState::stopped; }

// Product specification, Watchdog Timer, "Watchdog Timer Time-Out Response":
// a reset or the watchdog interrupt as the control says; in STOP mode it is
// a stop-mode recovery.
void watchdog_timed_out(void* context, bool reset, periph::Time) {
  ChipPeripherals& cp = of(context);
  if (in_stop(cp))
    cp.pending_reset = periph::ResetCause::stop_recovery_watchdog;
  else if (reset)
    cp.pending_reset = periph::ResetCause::watchdog;
  else
    ez8::watchdog_interrupt(*cp.cpu);
}

void pin_recovery(void* context, int, int, periph::Time) {
  ChipPeripherals& cp = of(context);
  if (in_stop(cp)) cp.pending_reset = periph::ResetCause::stop_recovery;
}

void reschedule(void* context) { ez8::end_run(*of(context).cpu); }

void unmodelled(void* context, uint16_t address, bool write) {
  ChipPeripherals& cp = of(context);
  if (address == cp.last_unmodelled) return;
  cp.last_unmodelled = address;
  char text[120];
  std::snprintf(text, sizeof text, "the program %s %03Xh (%s), which the board does not model",
                write ? "writes" : "reads", address, periph::unmodelled_unit(address));
  *cp.notice = text;
}

constexpr double garble_error = 0.04;  // beyond this the two ends misread bits

}  // namespace

void attach_peripherals(ChipPeripherals& cp, ez8::Cpu& cpu, std::string& notice, uint64_t clock_hz) {
  cp.cpu = &cpu;
  cp.notice = &notice;
  periph::Peripherals& p = cp.p;
  p.irq = {&cp, raise_request};
  p.chip = {&cp, cpu.regs.data(), watchdog_timed_out, pin_recovery, unmodelled, reschedule};
  p.clock = &cpu.cycles;
  periph::wire(p, clock_hz);
  for (const ez8::IoRange& r : periph::register_ranges(p)) ez8::map_io(cpu, r);
}

void add_peripheral(ChipPeripherals& cp, const periph::Peripheral& record) {
  size_t index = periph::add_peripheral(cp.p, record);
  if (record.first <= record.last) ez8::route_io(*cp.cpu, periph::register_range(cp.p, index));
}

void reset_peripherals(ChipPeripherals& cp, periph::ResetCause cause, uint8_t option_byte) {
  periph::Peripherals& p = cp.p;
  uint64_t now = cp.cpu->cycles;
  if (p.clock_stopped != periph::never) periph::start_clock(p, now);
  periph::reset(p, cause, option_byte, now);
  cp.pending_reset.reset();
}

uint64_t peripherals_next_event(ChipPeripherals& cp) { return periph::next_due(cp.p); }

std::optional<periph::ResetCause> advance_peripherals(ChipPeripherals& cp) {
  periph::advance_to(cp.p, cp.cpu->cycles);
  std::optional<periph::ResetCause> cause = cp.pending_reset;
  cp.pending_reset.reset();
  return cause;
}

void on_wdt(ChipPeripherals& cp) { periph::refresh_watchdog(cp.p, cp.cpu->cycles); }
void on_stop(ChipPeripherals& cp) { periph::stop_clock(cp.p, cp.cpu->cycles); }

std::string uart_mismatch(const ChipPeripherals& cp) {
  const periph::Peripherals& p = cp.p;
  const periph::Uart& u = p.uarts[0];
  if (!(u.ctl0 & (periph::ctl0::ten | periph::ctl0::ren))) return "";
  double baud = periph::uart_baud(u, p.clock_hz);
  if (std::fabs(periph::host_baud_error(p.hosts[0], baud)) <= garble_error) return "";
  char text[96];
  std::snprintf(text, sizeof text, "UART0 at %.0f baud, its port at %u: bytes garble", baud,
                unsigned(p.hosts[0].baud));
  return text;
}

std::string uart_not_listening(const ChipPeripherals& cp) {
  const periph::Peripherals& p = cp.p;
  const periph::AlternateFunction& rxd = periph::alternate_function("uart0", "RXD");
  bool receiving = p.uarts[0].ctl0 & periph::ctl0::ren;
  bool routed = (p.gpio.ports[rxd.port].alternate >> rxd.bit) & 1;
  if (receiving && routed) return "";
  std::string missing = !receiving ? "its receiver is off (U0CTL0 at F42h, bit 6 REN)"
                                   : "PA4 is not switched to RXD0 (port A alternate functions)";
  return "the program does not hear UART0's port: " + missing;
}

bool open_trace(PinTrace& trace, const std::string& path, ChipPeripherals& cp) {
  periph::Peripherals& p = cp.p;
  if (!periph::vcd_open(trace.vcd, path, p.gpio, p.clock_hz, cp.cpu->cycles, &p.adc)) return false;
  p.gpio.listeners.push_back(periph::vcd_listener(trace.vcd));
  p.adc.listener = periph::vcd_analog_listener(trace.vcd);
  p.i2c.trace = periph::vcd_bus_trace(trace.vcd);  // the bus's lines, drawn by the byte
  trace.open = true;
  return true;
}

void close_trace(PinTrace& trace) {
  if (trace.open) periph::vcd_close(trace.vcd);
  trace.open = false;
}

}  // namespace vboard
