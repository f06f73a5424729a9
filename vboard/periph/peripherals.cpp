#include "vboard/periph/peripherals.h"

#include <algorithm>
#include <bit>
#include <string>

#include "part/part.h"

namespace vboard::periph {

static const char* const uart_units[] = {"uart0", "uart1"};
static const char* const timer_units[] = {"timer0", "timer1", "timer2", "timer3"};

static Peripherals& of(void* context) { return *static_cast<Peripherals*>(context); }

static void forward_irq(void* context, int source, Time t) { raise(of(context).irq, source, t); }

static void drive_pin(void* context, bool level, Time t) {
  PinRef& pin = *static_cast<PinRef*>(context);
  gpio_drive_alternate(*pin.gpio, pin.port, pin.bit, level, t);
}

static void host_drives_pin(void* context, bool level, Time t) {
  PinRef& pin = *static_cast<PinRef*>(context);
  gpio_set_external(*pin.gpio, pin.port, pin.bit, level, t);
}

// The LevelOut that drives the pin of one alternate function; `slot` keeps
// its PinRef.
static LevelOut output(Peripherals& p, int slot, const char* unit, const char* name,
                       void (*how)(void*, bool, Time) = drive_pin) {
  const AlternateFunction& f = alternate_function(unit, name);
  p.outputs[slot] = {&p.gpio, f.port, f.bit};
  return {&p.outputs[slot], how};
}

static void listen(Peripherals& p, const char* unit, const char* name,
                   void (*changed)(void*, int, int, bool, Time)) {
  const AlternateFunction& f = alternate_function(unit, name);
  p.gpio.inputs[f.port][f.bit] = {&p, changed};
}

// Unclocked in STOP mode, the UARTs and timers only hear of their inputs
// when the clock starts again.
static bool clock_runs(const Peripherals& p) { return p.clock_stopped == never; }

// RXD1 and CTS1 are on port D, RXD0 and CTS0 on port A.
// Each input that reaches a model may bring its next event closer: the kept
// one is dropped (the ports' writes keep the schedule otherwise).
static void on_uart_rx(void* context, int port, int, bool level, Time t) {
  Peripherals& p = of(context);
  Uart& u = p.uarts[port == port_d];
  if (clock_runs(p)) uart_rx_input(u, level, t);
  p.next_due = 0;
}
static void on_uart_cts(void* context, int port, int, bool level, Time t) {
  Peripherals& p = of(context);
  Uart& u = p.uarts[port == port_d];
  if (clock_runs(p)) uart_cts_input(u, level, t);
  p.next_due = 0;
}
static void on_timer_input(void* context, int port, int bit, bool level, Time t) {
  Peripherals& p = of(context);
  p.next_due = 0;
  for (int n = 0; n < 4; ++n) {
    const AlternateFunction& tin = alternate_function(timer_units[n], "TIN");
    if (tin.port == port && tin.bit == bit && clock_runs(p)) timer_input(p.timers[n], level, t);
  }
}

static uint8_t chip_register(const Peripherals& p, uint16_t address) {
  return p.chip.registers ? p.chip.registers[address & 0xFFF] : 0x00;
}

// Port interrupts (GPIO chapter, "GPIO Interrupts"; Interrupt Controller
// chapter): PAn or PDn, as IRQPS bit n selects (1: PDn), on the edge IRQES
// bit n selects (1: rising), IRQ1 bit n; PC0-PC3 on either edge, IRQ2 bits
// 0-3. A request already pending stays as it is: raising it again changes
// nothing, and a program that writes a port's pins without taking their
// interrupts would raise one a write.
static uint8_t new_requests(const Peripherals& p, int port, uint8_t changed, uint8_t levels) {
  if (port == port_a || port == port_d) {
    uint8_t from_d = chip_register(p, ez8::reg_irqps);
    uint8_t rising = chip_register(p, ez8::reg_irqes);
    uint8_t selected = port == port_d ? from_d : uint8_t(~from_d);
    return changed & selected & ~(levels ^ rising) & ~chip_register(p, ez8::reg_irq1);
  }
  if (port == port_c) return changed & 0x0F & ~chip_register(p, ez8::reg_irq2);
  return 0;
}

static void raise_each(Peripherals& p, unsigned pins, int first_source, Time t) {
  for (; pins; pins &= pins - 1) raise(p.irq, first_source + std::countr_zero(pins), t);
}

// What pin changes do: requests, a stop-mode recovery, the hosts reading.
[[gnu::noinline]] static void act_on_port(Peripherals& p, int port, uint8_t requests, uint8_t recovery,
                                          uint8_t lines, uint8_t levels, Time t) {
  raise_each(p, requests, port == port_c ? source::port_c0 : source::port_a_d0, t);
  if (recovery && p.chip.stop_recovery) {
    p.chip.stop_recovery(p.chip.context, port, std::countr_zero(unsigned(recovery)), t);
    p.next_due = 0;
  }
  for (int n = 0; lines && n < 2; ++n) {
    const PinRef& txd = p.outputs[2 * n];
    if (port == txd.port && ((lines >> txd.bit) & 1)) {
      host_line(p.hosts[n], (levels >> txd.bit) & 1, t);
      // Only a start bit brings the host's event closer; a kept 0 stays
      // "ask again".
      p.next_due = std::min(p.next_due, host_next_event(p.hosts[n]));
    }
  }
}

// Pins of a port changed. Most writes of a busy program change pins whose
// requests are pending already and nothing else: they cost a few compares.
static void on_port(void* context, int port, uint8_t changed, uint8_t levels, Time t) {
  Peripherals& p = of(context);
  uint8_t requests = new_requests(p, port, changed, levels);
  uint8_t recovery = changed & p.gpio.ports[port].stop_recovery;
  uint8_t lines = changed & p.host_lines[port];
  if (requests | recovery | lines) act_on_port(p, port, requests, recovery, lines, levels, t);
}

// The pins on_port acts on (stop-mode recovery sources aside, which the
// ports add themselves): the port interrupts' and the hosts' lines.
static void hear_ports(Peripherals& p) {
  for (int n = 0; n < 2; ++n) p.host_lines[p.outputs[2 * n].port] |= uint8_t(1 << p.outputs[2 * n].bit);
  auto& hears = p.gpio.port_listener.hears;
  hears = p.host_lines;
  hears[port_a] = hears[port_d] = 0xFF;
  hears[port_c] |= 0x0F;
}

static void on_watchdog(void* context, bool reset, Time t) {
  Peripherals& p = of(context);
  if (p.chip.watchdog) p.chip.watchdog(p.chip.context, reset, t);
}

// The records of the built-in models. Reads bring only the model's own
// counters to t (see Peripheral); a model whose registers hold still
// between events has nothing to bring.

static Timer& timer_of(void* c) {
  auto& u = *static_cast<Peripherals::Unit*>(c);
  return u.p->timers[u.n];
}
static Uart& uart_of(void* c) {
  auto& u = *static_cast<Peripherals::Unit*>(c);
  return u.p->uarts[u.n];
}
static HostSerial& host_of(void* c) {
  auto& u = *static_cast<Peripherals::Unit*>(c);
  return u.p->hosts[u.n];
}

// Unclocked in STOP mode, the UARTs and timers only hear of their inputs
// when the clock starts again.
static void hear_input(Peripherals& p, const char* unit, const char* name, int n,
                       void (*input)(Peripherals&, int, bool, Time), Time t) {
  const AlternateFunction& f = alternate_function(unit, name);
  input(p, n, alternate_input(p.gpio, f.port, f.bit), t);
}

// Timers 0-3 at F00h-F1Fh, 8 registers each (TxCTL at +7, +6 reserved).
static bool timer_present(uint16_t a) { return (a & 7) != timer_reserved; }
static uint8_t timer_record_read(void* c, uint16_t a, Time t) {
  auto& u = *static_cast<Peripherals::Unit*>(c);
  if (clock_runs(*u.p)) timer_advance_to(timer_of(c), t);
  return timer_read(timer_of(c), a & 7);
}
static uint8_t timer_record_peek(const void* c, uint16_t a, Time) {
  return timer_peek(timer_of(const_cast<void*>(c)), a & 7);
}
static void timer_record_write(void* c, uint16_t a, uint8_t v, Time t) { timer_write(timer_of(c), a & 7, v, t); }
static void timer_record_reset(void* c, ResetCause cause, Time t) {
  if (cause == ResetCause::stop_recovery || cause == ResetCause::stop_recovery_watchdog) return;
  Timer& tm = timer_of(c);
  timer_reset(tm, t);
  drive(tm.out_pin, tm.out, t);  // the ports hear every output once after a reset
}
static void timer_record_advance(void* c, Time t) { timer_advance_to(timer_of(c), t); }
static Time timer_record_next(const void* c) { return timer_next_event(timer_of(const_cast<void*>(c))); }
static void timer_in(Peripherals& p, int n, bool level, Time t) { timer_input(p.timers[n], level, t); }
static void timer_record_started(void* c, Time stood, Time t) {
  auto& u = *static_cast<Peripherals::Unit*>(c);
  timer_delay(timer_of(c), stood);
  hear_input(*u.p, timer_units[u.n], "TIN", u.n, timer_in, t);
}

// UARTs 0-1 at F40h-F4Fh.
static uint8_t uart_record_read(void* c, uint16_t a, Time t) { return uart_read(uart_of(c), a & 7, t); }
static uint8_t uart_record_peek(const void* c, uint16_t a, Time t) {
  return uart_peek(uart_of(const_cast<void*>(c)), a & 7, t);
}
static void uart_record_write(void* c, uint16_t a, uint8_t v, Time t) { uart_write(uart_of(c), a & 7, v, t); }
static void uart_record_reset(void* c, ResetCause cause, Time t) {
  if (cause == ResetCause::stop_recovery || cause == ResetCause::stop_recovery_watchdog) return;
  Uart& u = uart_of(c);
  uart_reset(u, t);
  drive(u.txd_out, u.txd_level, t);
  drive(u.de_out, u.de_level, t);
}
static void uart_record_advance(void* c, Time t) { uart_advance_to(uart_of(c), t); }
static Time uart_record_next(const void* c) { return uart_next_event(uart_of(const_cast<void*>(c))); }
static void uart_cts(Peripherals& p, int n, bool level, Time t) { uart_cts_input(p.uarts[n], level, t); }
static void uart_rx(Peripherals& p, int n, bool level, Time t) { uart_rx_input(p.uarts[n], level, t); }
static void uart_record_started(void* c, Time stood, Time t) {
  auto& u = *static_cast<Peripherals::Unit*>(c);
  uart_delay(uart_of(c), stood);
  hear_input(*u.p, uart_units[u.n], "CTS", u.n, uart_cts, t);
  hear_input(*u.p, uart_units[u.n], "RXD", u.n, uart_rx, t);
}

// The host at the far end of UART n's line: no registers, and its own clock.
static void host_record_advance(void* c, Time t) { host_advance_to(host_of(c), t); }
static Time host_record_next(const void* c) { return host_next_event(host_of(const_cast<void*>(c))); }

// The ports at FD0h-FEFh. Reset first, so the outputs the other models
// drive after their reset reach ports that are already reset.
static uint8_t gpio_record_read(void* c, uint16_t a, Time) { return gpio_read(of(c).gpio, a); }
static uint8_t gpio_record_peek(const void* c, uint16_t a, Time) {  // reads only look
  return gpio_read(of(const_cast<void*>(c)).gpio, a);
}
static void gpio_record_write(void* c, uint16_t a, uint8_t v, Time t) { gpio_write(of(c).gpio, a, v, t); }
static void gpio_record_reset(void* c, ResetCause cause, Time t) {
  if (cause == ResetCause::stop_recovery || cause == ResetCause::stop_recovery_watchdog) return;
  gpio_reset(of(c).gpio, t);
}

// The watchdog at FF0h-FF3h, on its own oscillator.
static uint8_t watchdog_record_read(void* c, uint16_t a, Time t) { return watchdog_read(of(c).watchdog, a, t); }
static uint8_t watchdog_record_peek(const void* c, uint16_t a, Time t) {
  return watchdog_peek(of(const_cast<void*>(c)).watchdog, a, t);
}
static void watchdog_record_write(void* c, uint16_t a, uint8_t v, Time) { watchdog_write(of(c).watchdog, a, v); }
static void watchdog_record_reset(void* c, ResetCause cause, Time t) {
  Peripherals& p = of(c);
  watchdog_reset(p.watchdog, cause, p.option_byte, t);
}
static void watchdog_record_advance(void* c, Time t) { watchdog_advance_to(of(c).watchdog, t); }
static Time watchdog_record_next(const void* c) { return watchdog_next_event(of(const_cast<void*>(c)).watchdog); }

// The ADC at F70h-F73h (F71h reserved).
static bool adc_present(uint16_t a) { return a != adc_ctl + 1; }
static uint8_t adc_record_read(void* c, uint16_t a, Time t) {
  Adc& adc = of(c).adc;
  if (clock_runs(of(c))) adc_advance_to(adc, t);
  return adc_read(adc, a);
}
static uint8_t adc_record_peek(const void* c, uint16_t a, Time) { return adc_read(of(const_cast<void*>(c)).adc, a); }
static void adc_record_write(void* c, uint16_t a, uint8_t v, Time t) { adc_write(of(c).adc, a, v, t); }
static void adc_record_reset(void* c, ResetCause cause, Time) {
  if (cause != ResetCause::stop_recovery && cause != ResetCause::stop_recovery_watchdog) adc_reset(of(c).adc);
}
static void adc_record_advance(void* c, Time t) { adc_advance_to(of(c).adc, t); }
static Time adc_record_next(const void* c) { return adc_next_event(of(const_cast<void*>(c)).adc); }
static void adc_record_started(void* c, Time stood, Time) {
  Adc& adc = of(c).adc;
  if (adc.done_at != never) adc.done_at += stood;
}

static void wire_uart(Peripherals& p, int n) {
  Uart& u = p.uarts[n];
  u.irq = {&p, forward_irq};
  u.rx_source = n ? source::uart1_rx : source::uart0_rx;
  u.tx_source = n ? source::uart1_tx : source::uart0_tx;
  u.txd_out = output(p, 2 * n, uart_units[n], "TXD");
  u.de_out = output(p, 2 * n + 1, uart_units[n], "DE");
  listen(p, uart_units[n], "RXD", on_uart_rx);
  listen(p, uart_units[n], "CTS", on_uart_cts);
  p.hosts[n].line_out = output(p, 4 + n, uart_units[n], "RXD", host_drives_pin);
}

static uint8_t i2c_record_read(void* c, uint16_t a, Time t) { return i2c_read(of(c).i2c, a, t); }
static uint8_t i2c_record_peek(const void* c, uint16_t a, Time) { return i2c_peek(of(const_cast<void*>(c)).i2c, a); }
static void i2c_record_write(void* c, uint16_t a, uint8_t v, Time t) { i2c_write(of(c).i2c, a, v, t); }
static void i2c_record_reset(void* c, ResetCause cause, Time t) {
  if (cause != ResetCause::stop_recovery && cause != ResetCause::stop_recovery_watchdog) {
    i2c_trace_idle(of(c).i2c, t);
    i2c_reset(of(c).i2c);
  }
}
static void i2c_record_advance(void* c, Time t) { i2c_advance_to(of(c).i2c, t); }
static Time i2c_record_next(const void* c) { return i2c_next_event(of(const_cast<void*>(c)).i2c); }

static void wire_i2c(Peripherals& p) {
  p.i2c.irq = {&p, forward_irq};
  p.i2c.gpio = &p.gpio;
  add_peripheral(p, {"i2c", i2c_data, i2c_diag, nullptr, &p, i2c_record_read, i2c_record_write, i2c_record_reset,
                     i2c_record_advance, i2c_record_next, true, nullptr, i2c_record_peek});
}

static uint8_t spi_record_read(void* c, uint16_t a, Time t) { return spi_read(of(c).spi, a, t); }
static uint8_t spi_record_peek(const void* c, uint16_t a, Time t) {
  return spi_peek(of(const_cast<void*>(c)).spi, a, t);
}
static void spi_record_write(void* c, uint16_t a, uint8_t v, Time t) { spi_write(of(c).spi, a, v, t); }
static void spi_record_reset(void* c, ResetCause cause, Time t) {
  if (cause != ResetCause::stop_recovery && cause != ResetCause::stop_recovery_watchdog) spi_reset(of(c).spi, t);
}
static void spi_record_advance(void* c, Time t) { spi_advance_to(of(c).spi, t); }
static Time spi_record_next(const void* c) { return spi_next_event(of(const_cast<void*>(c)).spi); }
static void spi_record_started(void* c, Time stood, Time) { spi_delay(of(c).spi, stood); }
// F65h is reserved.
static bool spi_present(uint16_t a) { return a != spi_dst + 1; }
static void on_spi_ss(void* context, int, int, bool level, Time t) {
  Peripherals& p = of(context);
  if (clock_runs(p)) spi_ss_input(p.spi, level, t);
}

static void wire_spi(Peripherals& p) {
  p.spi.irq = {&p, forward_irq};
  p.spi.gpio = &p.gpio;
  listen(p, "spi", "SS", on_spi_ss);
  add_peripheral(p, {"spi", spi_data, spi_brl, spi_present, &p, spi_record_read, spi_record_write, spi_record_reset,
                     spi_record_advance, spi_record_next, true, spi_record_started, spi_record_peek});
}

static void wire_timer(Peripherals& p, int n) {
  static constexpr int sources[] = {source::timer0, source::timer1, source::timer2, source::timer3};
  Timer& tm = p.timers[n];
  tm.irq = {&p, forward_irq};
  tm.source = sources[n];
  tm.out_pin = output(p, 6 + n, timer_units[n], "TOUT");
  listen(p, timer_units[n], "TIN", on_timer_input);
}

void wire(Peripherals& p, uint64_t clock_hz) {
  p.clock_hz = clock_hz;
  p.gpio.port_listener = {&p, on_port};
  for (int n = 0; n < 2; ++n) wire_uart(p, n);
  hear_ports(p);
  for (int n = 0; n < 4; ++n) wire_timer(p, n);
  p.watchdog.clock_hz = clock_hz;
  p.watchdog.timeout = {&p, on_watchdog};
  attach_host(p, 0, true);
  attach_host(p, 1, false);

  add_peripheral(p, {"ports", gpio_first, gpio_last, nullptr, &p, gpio_record_read, gpio_record_write,
                     gpio_record_reset, nullptr, nullptr, false, nullptr, gpio_record_peek, true});
  for (int n = 0; n < 2; ++n) {
    p.units[6 + n] = {&p, n};
    add_peripheral(p, {"host", 1, 0, nullptr, &p.units[6 + n], nullptr, nullptr, nullptr,
                       host_record_advance, host_record_next, false, nullptr});
  }
  for (int n = 0; n < 2; ++n) {
    p.units[4 + n] = {&p, n};
    add_peripheral(p, {uart_units[n], uart_base(n), uint16_t(uart_base(n) + 7), nullptr, &p.units[4 + n],
                       uart_record_read, uart_record_write, uart_record_reset, uart_record_advance,
                       uart_record_next, true, uart_record_started, uart_record_peek});
  }
  for (int n = 0; n < 4; ++n) {
    p.units[n] = {&p, n};
    add_peripheral(p, {timer_units[n], timer_base(n), uint16_t(timer_base(n) + 7), timer_present,
                       &p.units[n], timer_record_read, timer_record_write, timer_record_reset,
                       timer_record_advance, timer_record_next, true, timer_record_started, timer_record_peek});
  }
  add_peripheral(p, {"watchdog", wdt_ctl, wdt_low, nullptr, &p, watchdog_record_read,
                     watchdog_record_write, watchdog_record_reset, watchdog_record_advance,
                     watchdog_record_next, false, nullptr, watchdog_record_peek});
  p.adc.irq = {&p, forward_irq};
  p.adc.gpio = &p.gpio;
  add_peripheral(p, {"adc", adc_ctl, adc_low, adc_present, &p, adc_record_read, adc_record_write,
                     adc_record_reset, adc_record_advance, adc_record_next, true, adc_record_started,
                     adc_record_peek});
  wire_i2c(p);
  wire_spi(p);
}

Time next_due(Peripherals& p) {
  if (p.next_due == 0) p.next_due = next_event(p);
  return p.next_due;
}

void attach_host(Peripherals& p, int uart, bool attached, uint32_t baud) {
  HostSerial& h = p.hosts[uart];
  h.attached = attached;
  host_set_baud(h, p.clock_hz, baud);
  const AlternateFunction& cts = alternate_function(uart_units[uart], "CTS");
  if (attached)
    gpio_set_external(p.gpio, cts.port, cts.bit, false, p.now);
  else
    gpio_release_external(p.gpio, cts.port, cts.bit, p.now);
  p.next_due = 0;
}

size_t add_peripheral(Peripherals& p, const Peripheral& record) {
  p.records.push_back({record, &p});
  p.next_due = 0;
  return p.records.size() - 1;
}

// Option byte (program memory 0000h): the watchdog's WDT_RES and WDT_AO.
void reset(Peripherals& p, ResetCause cause, uint8_t option_byte, Time t) {
  advance_to(p, t);
  p.option_byte = option_byte;
  for (Peripherals::Attached& a : p.records)
    if (a.record.reset) a.record.reset(a.record.context, cause, t);
  p.next_due = 0;
}

static bool stands(const Peripherals& p, const Peripheral& r) { return r.clocked && !clock_runs(p); }

Time next_event(const Peripherals& p) {
  Time e = never;
  for (const Peripherals::Attached& a : p.records)
    if (a.record.next_event && !stands(p, a.record)) e = std::min(e, a.record.next_event(a.record.context));
  return e;
}

// Every model to t; the models have no event before t but those at t.
static void advance_all(Peripherals& p, Time t) {
  for (Peripherals::Attached& a : p.records)
    if (a.record.advance && !stands(p, a.record)) a.record.advance(a.record.context, t);
  p.now = std::max(p.now, t);
}

void stop_clock(Peripherals& p, Time t) {
  if (!clock_runs(p)) return;
  advance_to(p, t);
  p.clock_stopped = t;
  p.next_due = 0;
}

// Inputs that changed meanwhile are seen now.
void start_clock(Peripherals& p, Time t) {
  if (clock_runs(p)) return;
  advance_to(p, t);
  Time stood = t - p.clock_stopped;
  p.clock_stopped = never;
  for (Peripherals::Attached& a : p.records)
    if (a.record.clock_started) a.record.clock_started(a.record.context, stood, t);
  p.next_due = 0;
}

// Event by event, so a pin change always reaches models that stand at its time.
void advance_to(Peripherals& p, Time t) {
  Time e = next_event(p);
  for (; e <= t; e = next_event(p)) advance_all(p, std::max(e, p.now));
  advance_all(p, t);
  p.next_due = e;
}

void refresh_watchdog(Peripherals& p, Time t) {
  advance_to(p, t);
  watchdog_refresh(p.watchdog, t);
  p.next_due = 0;
}

void send_to_uart(Peripherals& p, int uart, uint8_t byte) {
  host_send(p.hosts[uart], byte, current_time(p));
  p.next_due = 0;
}

// The register file's side of the records.

static uint8_t unmodelled(Peripherals& p, uint16_t address, bool write) {
  if (p.chip.unmodelled) p.chip.unmodelled(p.chip.context, address, write);
  return 0x00;
}

// The block the part's register table puts the address in (its texts are
// literals, so their data ends in a NUL).
const char* unmodelled_unit(uint16_t address) {
  const part::Register* r = part::register_at(address);
  return r ? r->block.data() : "reserved";
}

// A read before the models' next event (kept in p.next_due) leaves the
// others where they are: until then no model changes a pin or raises a
// request, and what they would do is only count. A read at or after it
// (the debugger stepping while the models stand) brings every model up,
// event by event.
static uint8_t read_record(void* c, uint16_t a) {
  auto& at = *static_cast<Peripherals::Attached*>(c);
  Peripherals& p = *at.chip;
  const Peripheral& r = at.record;
  if (r.present && !r.present(a)) return unmodelled(p, a, false);
  Time t = current_time(p);
  if (t >= p.next_due) advance_to(p, t);
  return r.read ? r.read(r.context, a, t) : 0x00;
}

// A write first brings every model up to the CPU's time (it may start
// something the others hear), and what it started may be due sooner than
// the kept time.
static void write_record(void* c, uint16_t a, uint8_t v) {
  auto& at = *static_cast<Peripherals::Attached*>(c);
  Peripherals& p = *at.chip;
  const Peripheral& r = at.record;
  if (r.present && !r.present(a)) return void(unmodelled(p, a, true));
  Time t = current_time(p);
  advance_to(p, t);
  if (r.write) r.write(r.context, a, v, t);
  p.next_due = 0;
}

// A model that keeps the schedule (the ports) is written like a read before
// the next event: the models it reaches through pins bring themselves up and
// drop or lower the kept time, and only then must the CPU stop.
static void write_when_due(Peripherals& p, const Peripheral& r, uint16_t a, uint8_t v, Time t) {
  Time due = p.next_due;
  r.write(r.context, a, v, t);
  if (p.next_due != due && p.chip.reschedule) p.chip.reschedule(p.chip.context);
}
// ... at or after the next event (or at a reserved address), the models
// first come up.
[[gnu::noinline]] static void write_scheduled_late(Peripherals& p, const Peripheral& r, uint16_t a, uint8_t v,
                                                   Time t) {
  if (r.present && !r.present(a)) return void(unmodelled(p, a, true));
  advance_to(p, t);
  write_when_due(p, r, a, v, t);
}
static void write_scheduled(void* c, uint16_t a, uint8_t v) {
  auto& at = *static_cast<Peripherals::Attached*>(c);
  Peripherals& p = *at.chip;
  const Peripheral& r = at.record;
  Time t = current_time(p);
  if (r.present || t >= p.next_due) return write_scheduled_late(p, r, a, v, t);
  write_when_due(p, r, a, v, t);
}

// Looking at a register: no catching up, nothing reported.
static uint8_t peek_record(const void* c, uint16_t a) {
  const auto& at = *static_cast<const Peripherals::Attached*>(c);
  const Peripheral& r = at.record;
  if (!r.peek || (r.present && !r.present(a))) return 0x00;
  return r.peek(r.context, a, current_time(*at.chip));
}
static uint8_t peek_unmodelled(const void*, uint16_t) { return 0x00; }

static uint8_t read_unmodelled(void* c, uint16_t a) { return unmodelled(of(c), a, false); }
static void write_unmodelled(void* c, uint16_t a, uint8_t) { unmodelled(of(c), a, true); }

// A write to a model that keeps the schedule stops the CPU through
// chip.reschedule, only when it must.
ez8::IoRange register_range(Peripherals& p, size_t index) {
  Peripherals::Attached& at = p.records[index];
  bool scheduled = at.record.keeps_schedule && at.record.write;
  bool ends_run = !scheduled || !p.chip.reschedule;
  return {at.record.first, at.record.last, &at, read_record, scheduled ? write_scheduled : write_record, ends_run,
          peek_record};
}

std::vector<IoRange> register_ranges(Peripherals& p) {
  std::vector<IoRange> ranges;
  for (size_t i = 0; i < p.records.size(); ++i)
    if (p.records[i].record.first <= p.records[i].record.last) ranges.push_back(register_range(p, i));
  ranges.push_back({0xF00, 0xFFF, &p, read_unmodelled, write_unmodelled, true, peek_unmodelled});
  return ranges;
}

}  // namespace vboard::periph
