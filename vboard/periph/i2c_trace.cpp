// SCL and SDA for the pin trace, drawn from the byte-at-a-time bus (i2c.h):
// a phase's edges once it has ended, at the chip times they had on the
// lines. Nothing here runs without a trace.
#include "vboard/periph/i2c.h"

namespace vboard::periph {
namespace {

void line(const I2c& c, std::string_view name, bool level, Time t) {
  const AlternateFunction& f = alternate_function("i2c", name);
  c.trace.pin(c.trace.context, f.port, f.bit, level, t);
}

// START from a free bus or a held one (SCL low): both lines up, SDA falls
// while SCL is high, then SCL falls. STOP: SDA low, SCL up, SDA rises.
void draw_start(const I2c& c, Time from, Time period) {
  line(c, "SDA", true, from);
  line(c, "SCL", true, from + period / 4);
  line(c, "SDA", false, from + period / 2);
  line(c, "SCL", false, from + 3 * period / 4);
}

void draw_stop(const I2c& c, Time from, Time period) {
  line(c, "SDA", false, from);
  line(c, "SCL", true, from + period / 4);
  line(c, "SDA", true, from + period / 2);
}

// Eight bits, most significant first, and the acknowledge: each on SDA
// while SCL is low, SCL high through the middle half of its period.
void draw_byte(const I2c& c, Time from, Time period, uint8_t byte, bool acked) {
  c.trace.byte(c.trace.context, BusByte::i2c, byte, from);
  for (int i = 0; i < 9; ++i) {
    Time at = from + Time(i) * period;
    line(c, "SDA", i < 8 ? (byte >> (7 - i)) & 1 : !acked, at);
    line(c, "SCL", true, at + period / 4);
    line(c, "SCL", false, at + 3 * period / 4);
  }
}

}  // namespace

void i2c_trace_begin(const I2c& c, Time t) {
  if (c.trace.hold) c.trace.hold(c.trace.context, Bus::i2c, t);
}

void i2c_trace_phase(const I2c& c, I2cPhase phase, Time t, uint8_t byte, bool acked) {
  if (!c.trace.release) return;
  Time length = t - c.from;
  switch (phase) {
    case I2cPhase::starting: draw_start(c, c.from, length); break;
    case I2cPhase::stopping: draw_stop(c, c.from, length); break;
    case I2cPhase::address:
    case I2cPhase::writing:
    case I2cPhase::reading: draw_byte(c, c.from, length / 9, byte, acked); break;
    case I2cPhase::idle:
    case I2cPhase::held: break;
  }
  c.trace.release(c.trace.context, Bus::i2c);
}

void i2c_trace_idle(const I2c& c, Time t) {
  if (!c.trace.release) return;
  line(c, "SCL", true, t);
  line(c, "SDA", true, t);
  c.trace.release(c.trace.context, Bus::i2c);
}

}  // namespace vboard::periph
