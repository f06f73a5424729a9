// The I2C controller of the Z8F6423 as a bus master (product specification,
// "I2C Controller"): I2CDATA F50h, I2CSTAT F51h, I2CCTL F52h, I2CBRH/I2CBRL
// F53h-F54h, I2CDST F55h, I2CDIAG F56h. SCL is PA6 and SDA PA7 (GPIO
// chapter, "Port Alternate Functions"); the bus reaches the parts only while
// both pins have their alternate function selected.
//
// The bus is modelled a byte at a time, not as pin edges: a START or STOP
// condition takes one SCL period, an address or data byte nine (eight bits
// and the acknowledge), one SCL period being 4 x BRG system clocks (BRG 0
// counts as 10000h). A master transaction runs as the chapter describes:
// the program loads the address byte into I2CDATA and sets START; the byte
// moving to the shift register sets TDRE; a part that acknowledges sets ACK,
// one that does not (or no part at the address) sets NCKI and the controller
// holds the bus until the program sets STOP or START. Writing, the
// controller sends each byte the program loads and holds SCL low while
// I2CDATA is empty; reading, it receives a byte into I2CDATA (RDRF),
// acknowledges it unless NAK is set, and holds SCL low until the program
// reads I2CDATA. STOP is sent after the byte under way; reading, the byte
// under way when STOP is set is the last, and the master does not
// acknowledge it. The interrupt is
// requested as TDRE sets (with TXI), RDRF sets and NCKI sets. What the
// chapter leaves open is in CHOICES.md.
//
// Parts on the bus (I2cPart) answer at their 7-bit addresses; they see the
// bus at the chip time of each byte's end.
//
// With a pin trace (trace, i2c_trace.cpp), each phase's SCL and SDA edges
// are drawn at its end as a master and its part drive the lines: START and
// STOP with SDA moving while SCL is high, each bit put on SDA while SCL is
// low and held through SCL's high quarter-to-three-quarters of its period,
// the ninth bit the acknowledge (0) or NAK (1); SCL stays low while the
// controller holds the bus. The GPIO pins themselves keep floating.
#pragma once

#include <cstdint>
#include <vector>

#include "vboard/periph/gpio.h"
#include "vboard/periph/wiring.h"

namespace vboard::periph {

inline constexpr uint16_t i2c_data = 0xF50, i2c_stat = 0xF51, i2c_ctl = 0xF52, i2c_brh = 0xF53,
                          i2c_brl = 0xF54, i2c_dst = 0xF55, i2c_diag = 0xF56;

namespace i2cstat {
inline constexpr uint8_t tdre = 0x80, rdrf = 0x40, ack = 0x20, rd = 0x08, tas = 0x04, dss = 0x02, ncki = 0x01;
}
namespace i2cctl {
inline constexpr uint8_t ien = 0x80, start = 0x40, stop = 0x20, birq = 0x10, txi = 0x08, nak = 0x04,
                         flush = 0x02, filten = 0x01;
}

// A part on the bus.
class I2cPart {
 public:
  virtual ~I2cPart() = default;
  // Answers at this 7-bit address.
  virtual bool answers(uint8_t address) const = 0;
  // A START (or repeated START) with its address: true to acknowledge.
  virtual bool select(uint8_t address, bool read, Time t) = 0;
  // A byte written to it: true to acknowledge.
  virtual bool receive(uint8_t byte, Time t) = 0;
  // The next byte read from it; acked: the master acknowledged the one before.
  virtual uint8_t send(Time t) = 0;
  // A STOP ends its transaction (also a repeated START to another part).
  virtual void stop(Time t) = 0;
};

enum class I2cPhase : uint8_t { idle, starting, address, writing, reading, held, stopping };

struct I2c {
  uint8_t data = 0, shift = 0;
  uint8_t stat = i2cstat::tdre;
  uint8_t ctl = 0;
  uint16_t brg = 0xFFFF;
  uint8_t diag = 0;
  I2cPhase phase = I2cPhase::idle;
  Time from = 0;                // when the phase under way began
  bool read = false;            // the transaction reads
  bool last_nak = false;        // the master did not acknowledge the last byte read
  bool received = false;        // a byte was read since the address
  Time done_at = never;
  I2cPart* target = nullptr;    // the part that acknowledged its address
  std::vector<I2cPart*> parts;  // on the bus
  const Gpio* gpio = nullptr;
  IrqSink irq;
  BusTrace trace;
};

Time i2c_period(const I2c& c);  // one SCL period in system clocks
void i2c_reset(I2c& c);
uint8_t i2c_read(I2c& c, uint16_t address, Time t);
uint8_t i2c_peek(const I2c& c, uint16_t address);
void i2c_write(I2c& c, uint16_t address, uint8_t value, Time t);
void i2c_advance_to(I2c& c, Time t);
inline Time i2c_next_event(const I2c& c) { return c.done_at; }

// The trace's side (i2c_trace.cpp): a phase begins at t; the phase that
// ended at t with the byte it moved and its acknowledge; the lines let go
// (both high) as the controller is switched off or reset at t.
void i2c_trace_begin(const I2c& c, Time t);
void i2c_trace_phase(const I2c& c, I2cPhase phase, Time t, uint8_t byte, bool acked);
void i2c_trace_idle(const I2c& c, Time t);

}  // namespace vboard::periph
