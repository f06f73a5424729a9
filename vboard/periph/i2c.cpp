#include "vboard/periph/i2c.h"

namespace vboard::periph {
namespace {

constexpr Time byte_periods = 9;

bool has(const I2c& c, uint8_t bits) { return (c.stat & bits) == bits; }
void set(I2c& c, uint8_t bits, bool on) { c.stat = on ? c.stat | bits : c.stat & uint8_t(~bits); }

// SCL on PA6 and SDA on PA7, both switched to the controller.
bool on_pins(const I2c& c) {
  if (!c.gpio) return true;
  const AlternateFunction& scl = alternate_function("i2c", "SCL");
  const AlternateFunction& sda = alternate_function("i2c", "SDA");
  return ((c.gpio->ports[scl.port].alternate >> scl.bit) & 1) && ((c.gpio->ports[sda.port].alternate >> sda.bit) & 1);
}

void request(I2c& c, Time t) { raise(c.irq, source::i2c, t); }

void after(I2c& c, I2cPhase phase, Time periods, Time t) {
  c.phase = phase;
  c.from = t;
  c.done_at = t + periods * i2c_period(c);
  i2c_trace_begin(c, t);
}

// The byte in I2CDATA moves to the shift register.
void load_shift(I2c& c, Time t) {
  c.shift = c.data;
  set(c, i2cstat::tdre, true);
  if (c.ctl & i2cctl::txi) request(c, t);
}

void begin_start(I2c& c, Time t) {
  set(c, i2cstat::ncki, false);
  after(c, I2cPhase::starting, 1, t);
}

void begin_stop(I2c& c, Time t) {
  set(c, i2cstat::ncki, false);
  after(c, I2cPhase::stopping, 1, t);
}

// Between bytes: what the program asked for next, else hold SCL low.
void next_step(I2c& c, Time t) {
  c.done_at = never;
  c.phase = I2cPhase::held;
  if (has(c, i2cstat::ncki)) return;  // after a NAK only START or STOP go on
  if (c.read && !c.received) {  // a read's first byte follows its address
    set(c, i2cstat::dss, true);
    return after(c, I2cPhase::reading, byte_periods, t);
  }
  if (c.ctl & i2cctl::stop) return begin_stop(c, t);
  if ((c.ctl & i2cctl::start) && !has(c, i2cstat::tdre)) return begin_start(c, t);
  if (c.ctl & i2cctl::start) return;  // a repeated START waits for its address
  if (c.read) {
    if (c.last_nak || has(c, i2cstat::rdrf)) return;  // the program reads I2CDATA first
    set(c, i2cstat::dss, true);
    return after(c, I2cPhase::reading, byte_periods, t);
  }
  if (has(c, i2cstat::tdre)) return;  // nothing to send yet
  load_shift(c, t);
  set(c, i2cstat::dss, true);
  after(c, I2cPhase::writing, byte_periods, t);
}

I2cPart* part_at(I2c& c, uint8_t address) {
  if (!on_pins(c)) return nullptr;
  for (I2cPart* p : c.parts)
    if (p->answers(address)) return p;
  return nullptr;
}

void nak(I2c& c, Time t) {
  set(c, i2cstat::ack, false);
  set(c, i2cstat::ncki, true);
  request(c, t);
}

// One phase ends at t.
void finish(I2c& c, Time t) {
  switch (c.phase) {
    case I2cPhase::starting:
      c.ctl &= uint8_t(~i2cctl::start);
      load_shift(c, t);
      c.read = c.shift & 1;
      set(c, i2cstat::rd, c.read);
      set(c, i2cstat::tas, true);
      i2c_trace_phase(c, I2cPhase::starting, t, 0, false);
      after(c, I2cPhase::address, byte_periods, t);
      return;
    case I2cPhase::address: {
      set(c, i2cstat::tas, false);
      I2cPart* part = part_at(c, uint8_t(c.shift >> 1));
      if (c.target && c.target != part) c.target->stop(t);  // a repeated START elsewhere
      c.target = part;
      c.last_nak = false;
      c.received = false;
      bool acked = part && part->select(uint8_t(c.shift >> 1), c.read, t);
      if (acked) set(c, i2cstat::ack, true);
      else nak(c, t);
      i2c_trace_phase(c, I2cPhase::address, t, c.shift, acked);
      return next_step(c, t);
    }
    case I2cPhase::writing:
    {
      set(c, i2cstat::dss, false);
      bool acked = c.target->receive(c.shift, t);
      if (acked) set(c, i2cstat::ack, true);
      else nak(c, t);
      i2c_trace_phase(c, I2cPhase::writing, t, c.shift, acked);
      return next_step(c, t);
    }
    case I2cPhase::reading: {
      set(c, i2cstat::dss, false);
      c.data = c.target->send(t);
      // The master does not acknowledge the last byte: NAK set, or STOP
      // set while the byte came in.
      c.last_nak = c.ctl & (i2cctl::nak | i2cctl::stop);
      c.received = true;
      c.ctl &= uint8_t(~i2cctl::nak);
      set(c, i2cstat::ack, !c.last_nak);
      set(c, i2cstat::rdrf, true);
      request(c, t);
      i2c_trace_phase(c, I2cPhase::reading, t, c.data, !c.last_nak);
      return next_step(c, t);
    }
    case I2cPhase::stopping:
      i2c_trace_phase(c, I2cPhase::stopping, t, 0, false);
      c.ctl &= uint8_t(~i2cctl::stop);
      if (c.target) c.target->stop(t);
      c.target = nullptr;
      c.phase = I2cPhase::idle;
      c.done_at = never;
      return;
    case I2cPhase::idle:
    case I2cPhase::held: c.done_at = never; return;
  }
}

// START or STOP set, or I2CDATA loaded, while nothing is under way.
void kick(I2c& c, Time t) {
  if (!(c.ctl & i2cctl::ien)) return;
  if (c.phase == I2cPhase::idle) {
    if ((c.ctl & i2cctl::start) && !has(c, i2cstat::tdre)) begin_start(c, t);
    else c.ctl &= uint8_t(~i2cctl::stop);  // STOP without a transaction: nothing to end
    return;
  }
  if (c.phase != I2cPhase::held) return;
  if (c.ctl & i2cctl::stop) return begin_stop(c, t);
  if ((c.ctl & i2cctl::start) && !has(c, i2cstat::tdre)) return begin_start(c, t);
  next_step(c, t);
}

}  // namespace

Time i2c_period(const I2c& c) { return 4 * Time(c.brg == 0 ? 0x10000 : c.brg); }

void i2c_reset(I2c& c) {
  c.data = c.shift = 0;
  c.stat = i2cstat::tdre;
  c.ctl = 0;
  c.brg = 0xFFFF;
  c.diag = 0;
  c.phase = I2cPhase::idle;
  c.from = 0;
  c.read = c.last_nak = c.received = false;
  c.done_at = never;
  c.target = nullptr;
}

uint8_t i2c_peek(const I2c& c, uint16_t address) {
  switch (address) {
    case i2c_data: return c.data;
    case i2c_stat: return c.stat;
    case i2c_ctl: return c.ctl;
    case i2c_brh: return uint8_t(c.brg >> 8);
    case i2c_brl: return uint8_t(c.brg);
    case i2c_dst: return uint8_t(0xC0 | (c.phase == I2cPhase::idle ? 0 : uint8_t(c.phase)));
    case i2c_diag: return c.diag;
    default: return 0x00;
  }
}

// Reading I2CDATA takes the received byte: RDRF clears and a read goes on.
uint8_t i2c_read(I2c& c, uint16_t address, Time t) {
  i2c_advance_to(c, t);
  uint8_t value = i2c_peek(c, address);
  if (address == i2c_data && has(c, i2cstat::rdrf)) {
    set(c, i2cstat::rdrf, false);
    if (c.phase == I2cPhase::held) kick(c, t);
  }
  return value;
}

void i2c_write(I2c& c, uint16_t address, uint8_t value, Time t) {
  i2c_advance_to(c, t);
  switch (address) {
    case i2c_data:
      c.data = value;
      set(c, i2cstat::tdre, false);
      kick(c, t);
      return;
    case i2c_ctl: {
      bool was_on = c.ctl & i2cctl::ien;
      // START and STOP stay set until the controller has sent them.
      c.ctl = uint8_t((value & ~i2cctl::flush) | (c.ctl & (i2cctl::start | i2cctl::stop)));
      if (value & i2cctl::flush) set(c, i2cstat::tdre, true);
      if (!(c.ctl & i2cctl::ien)) {
        if (was_on) {  // switched off: the controller starts again idle
          i2c_trace_idle(c, t);
          uint16_t brg = c.brg;
          i2c_reset(c);
          c.brg = brg;
        }
        return;
      }
      if ((c.ctl & i2cctl::txi) && has(c, i2cstat::tdre)) request(c, t);
      kick(c, t);
      return;
    }
    case i2c_brh: c.brg = uint16_t((c.brg & 0x00FF) | value << 8); return;
    case i2c_brl: c.brg = uint16_t((c.brg & 0xFF00) | value); return;
    case i2c_diag: c.diag = value & 1; return;
    default: return;
  }
}

void i2c_advance_to(I2c& c, Time t) {
  while (c.done_at <= t) finish(c, c.done_at);
}

}  // namespace vboard::periph
