#include "vboard/periph/spi.h"

#include <algorithm>

namespace vboard::periph {
namespace {

bool is_master(const Spi& s) { return (s.ctl & (spictl::spien | spictl::mmen)) == (spictl::spien | spictl::mmen); }
bool transferring(const Spi& s) { return s.next_edge != never; }
int character_bits(const Spi& s) {
  int n = (s.mode & spimode::numbits) >> 2;
  return n ? n : 8;
}
Time brg_clocks(const Spi& s) { return s.brg == 0 ? 0x10000 : s.brg; }

// The controller's side of a line: it drives the pin's alternate output, or
// lets it go (the pin floats, or whoever else drives it wins).
void drive(Spi& s, const char* line, bool level, Time t) {
  if (!s.gpio) return;
  const AlternateFunction& f = alternate_function("spi", line);
  gpio_drive_alternate(*s.gpio, f.port, f.bit, level, t);
  gpio_release_alternate(*s.gpio, f.port, f.bit, false, t);
}
void let_go(Spi& s, const char* line, Time t) {
  if (!s.gpio) return;
  const AlternateFunction& f = alternate_function("spi", line);
  gpio_release_alternate(*s.gpio, f.port, f.bit, true, t);
}
bool hears(const Spi& s, const char* line) {
  if (!s.gpio) return true;
  const AlternateFunction& f = alternate_function("spi", line);
  return alternate_input(*s.gpio, f.port, f.bit);
}

// A master drives SCK at its idle level, MOSI, and SS when SSIO makes it an
// output; otherwise the controller lets its lines go.
void place_pins(Spi& s, Time t) {
  if (!is_master(s)) {
    for (const char* line : {"SS", "SCK", "MOSI"}) let_go(s, line, t);
    return;
  }
  if (!transferring(s)) drive(s, "SCK", s.ctl & spictl::clkpol, t);
  drive(s, "MOSI", s.mosi, t);
  if (s.mode & spimode::ssio) drive(s, "SS", s.mode & spimode::ssv, t);
  else let_go(s, "SS", t);
}

void out_mosi(Spi& s, bool level, Time t) {
  s.mosi = level;
  drive(s, "MOSI", level, t);
}

void request(Spi& s, Time t) { raise(s.irq, source::spi, t); }

// IRQ sets; the interrupt is requested as it sets (the service routine
// clears it to have the next one).
void set_irq(Spi& s, Time t) {
  if (s.stat & spistat::irq) return;
  s.stat |= spistat::irq;
  if (s.ctl & spictl::irqe) request(s, t);
}

// Another master holds SS low while this one listens on it: a collision.
void check_collision(Spi& s) {
  if (is_master(s) && !(s.mode & spimode::ssio) && !hears(s, "SS")) s.stat |= spistat::col;
}

void start(Spi& s, Time t) {
  check_collision(s);
  s.edges = 2 * character_bits(s);
  s.edge = 0;
  s.next_edge = t + brg_clocks(s);
  if (!(s.ctl & spictl::phase)) out_mosi(s, s.shift & 0x80, t);
}

// One SCK edge: the bit in is sampled at the edge, SCK changes, and a bit
// going out follows it on MOSI (a part samples what was there before).
void clock_edge(Spi& s, Time t) {
  bool leading = ++s.edge % 2 == 1;
  bool phase1 = s.ctl & spictl::phase;
  bool samples = phase1 ? !leading : leading;
  bool shifts_out = phase1 ? leading : !leading && s.edge < s.edges;
  if (samples) s.shift = uint8_t(s.shift << 1 | (hears(s, "MISO") ? 1 : 0));
  bool idle = s.ctl & spictl::clkpol;
  drive(s, "SCK", leading ? !idle : idle, t);
  if (shifts_out) out_mosi(s, s.shift & 0x80, t);
  if (s.edge < s.edges) {
    s.next_edge = t + brg_clocks(s);
    return;
  }
  s.next_edge = never;
  set_irq(s, t);
}

void abort_transfer(Spi& s) {
  s.next_edge = never;
  s.edges = s.edge = 0;
}

// With the SPI disabled and BIRQ set, the baud rate generator counts down
// from BRG and requests the interrupt each time it reaches zero.
// A write to SPICTL leaves a running timer as it is; one to BRG restarts it.
void set_timer(Spi& s, Time t, bool restart) {
  bool runs = !(s.ctl & spictl::spien) && (s.ctl & spictl::birq);
  if (!runs) {
    s.timer_due = never;
    return;
  }
  if (!restart && s.timer_due != never) return;
  s.timer_from = t;
  s.timer_due = t + brg_clocks(s);
}

void timer_out(Spi& s) {
  Time t = s.timer_due;
  request(s, t);
  s.timer_from = t;
  s.timer_due = t + brg_clocks(s);
}

// SPIBRH/SPIBRL with DIAG set: the generator's count now.
uint16_t brg_count(const Spi& s, Time t) {
  Time due = transferring(s) ? s.next_edge : s.timer_due;
  if (due == never || due < t) return s.brg;
  return uint16_t(due - t);
}

}  // namespace

Time spi_half_period(const Spi& s) { return brg_clocks(s); }

void spi_reset(Spi& s, Time t) {
  s.shift = s.ctl = s.stat = s.mode = 0;
  s.brg = 0xFFFF;
  abort_transfer(s);
  s.timer_due = never;
  s.mosi = true;
  place_pins(s, t);
}

uint8_t spi_peek(const Spi& s, uint16_t address, Time t) {
  switch (address) {
    case spi_data: return s.shift;
    case spi_ctl: return s.ctl;
    case spi_stat:
      return uint8_t(s.stat | (transferring(s) ? spistat::txst : 0) | (hears(s, "SS") ? spistat::slas : 0));
    case spi_mode: return s.mode;
    case spi_dst: return transferring(s) ? uint8_t(0xC0 | (s.edge & 0x3F)) : 0x00;
    case spi_brh: return uint8_t((s.mode & spimode::diag ? brg_count(s, t) : s.brg) >> 8);
    case spi_brl: return uint8_t(s.mode & spimode::diag ? brg_count(s, t) : s.brg);
    default: return 0x00;
  }
}

uint8_t spi_read(Spi& s, uint16_t address, Time t) {
  spi_advance_to(s, t);
  return spi_peek(s, address, t);
}

void spi_write(Spi& s, uint16_t address, uint8_t value, Time t) {
  spi_advance_to(s, t);
  switch (address) {
    case spi_data:
      if (transferring(s)) {  // the register is not altered
        s.stat |= spistat::ovr;
        return;
      }
      s.shift = value;
      if (is_master(s)) start(s, t);
      return;
    case spi_ctl:
      s.ctl = value;
      if (!is_master(s) && transferring(s)) abort_transfer(s);
      if (value & spictl::str) set_irq(s, t);
      place_pins(s, t);
      check_collision(s);
      set_timer(s, t, false);
      return;
    case spi_stat: {
      uint8_t cleared = value & (spistat::irq | spistat::ovr | spistat::col | spistat::abt);
      s.stat &= uint8_t(~cleared);
      if (cleared & spistat::irq) s.ctl &= uint8_t(~spictl::str);
      return;
    }
    case spi_mode:
      s.mode = value & 0x3F;
      place_pins(s, t);
      check_collision(s);
      return;
    case spi_brh:
      s.brg = uint16_t((s.brg & 0x00FF) | value << 8);
      set_timer(s, t, true);
      return;
    case spi_brl:
      s.brg = uint16_t((s.brg & 0xFF00) | value);
      set_timer(s, t, true);
      return;
    default: return;
  }
}

Time spi_next_event(const Spi& s) { return std::min(s.next_edge, s.timer_due); }

void spi_advance_to(Spi& s, Time t) {
  for (Time e = spi_next_event(s); e <= t; e = spi_next_event(s)) {
    if (s.next_edge <= s.timer_due) clock_edge(s, s.next_edge);
    else timer_out(s);
  }
}

void spi_ss_input(Spi& s, bool level, Time) {
  if (!level) check_collision(s);
}

void spi_delay(Spi& s, Time stood) {
  if (s.next_edge != never) s.next_edge += stood;
  if (s.timer_due != never) s.timer_due += stood;
}

}  // namespace vboard::periph
