// The SPI controller of the Z8F6423 as a master (product specification,
// "Serial Peripheral Interface"): SPIDATA F60h, SPICTL F61h, SPISTAT F62h,
// SPIMODE F63h, SPIDST F64h, SPIBRH/SPIBRL F66h-F67h. SS is PC2, SCK PC3,
// MOSI PC4 and MISO PC5 (GPIO chapter, "Port Alternate Functions"); a line
// reaches its pin only while the pin's alternate function is selected.
//
// The bus is modelled by the clock edge, on the pins: a part on the board
// listens to SCK and its select line as a real one would, samples MOSI and
// drives MISO. With SPIEN and MMEN set, a write to SPIDATA starts a
// character of NUMBITS bits (0 meaning 8), shifted out from bit 7 while the
// bits from MISO come in at bit 0, so a short character is written left-
// and read right-justified. SCK runs at system clock / (2 x BRG) (BRG 0
// counts as 10000h): an edge every BRG system clocks, 2 x NUMBITS edges a
// character. The clock idles at CLKPOL; with PHASE 0 the first bit is on
// MOSI when the transfer starts and MISO is sampled on the leading edges,
// with PHASE 1 the bits go out on the leading edges and are sampled on the
// trailing ones ("SPI Clock Phase and Polarity Control"). TXST is set while
// the character is under way; at its last edge IRQ sets (and with IRQE the
// interrupt is requested). A write to SPIDATA during a transfer is dropped
// and sets OVR; SS pulled low from outside while the master listens on it
// (SSIO 0) sets COL. With SSIO set, SS shows SSV. Slave mode is not
// modelled (no part on the board is a master); with SPIEN clear and BIRQ
// set the baud rate generator is a timer that requests the interrupt every
// BRG system clocks. What the chapter leaves open is in CHOICES.md.
#pragma once

#include <cstdint>

#include "vboard/periph/gpio.h"
#include "vboard/periph/wiring.h"

namespace vboard::periph {

inline constexpr uint16_t spi_data = 0xF60, spi_ctl = 0xF61, spi_stat = 0xF62, spi_mode = 0xF63,
                          spi_dst = 0xF64, spi_brh = 0xF66, spi_brl = 0xF67;

namespace spictl {
inline constexpr uint8_t irqe = 0x80, str = 0x40, birq = 0x20, phase = 0x10, clkpol = 0x08, wor = 0x04,
                         mmen = 0x02, spien = 0x01;
}
namespace spistat {
inline constexpr uint8_t irq = 0x80, ovr = 0x40, col = 0x20, abt = 0x10, txst = 0x02, slas = 0x01;
}
namespace spimode {
inline constexpr uint8_t diag = 0x20, numbits = 0x1C, ssio = 0x02, ssv = 0x01;
}

struct Spi {
  uint8_t shift = 0;  // SPIDATA: the shift register
  uint8_t ctl = 0;
  uint8_t stat = 0;   // IRQ, OVR, COL and ABT; TXST and SLAS are read from the state
  uint8_t mode = 0;
  uint16_t brg = 0xFFFF;
  bool mosi = true;   // the level the master puts on MOSI
  int edges = 0;      // edges of the character under way ...
  int edge = 0;       // ... and how many have passed
  Time next_edge = never;
  Time timer_from = 0, timer_due = never;  // the baud rate generator as a timer
  Gpio* gpio = nullptr;
  IrqSink irq;
};

// One SCK half-period in system clocks.
Time spi_half_period(const Spi& s);
void spi_reset(Spi& s, Time t);
uint8_t spi_read(Spi& s, uint16_t address, Time t);
uint8_t spi_peek(const Spi& s, uint16_t address, Time t);
void spi_write(Spi& s, uint16_t address, uint8_t value, Time t);
void spi_advance_to(Spi& s, Time t);
Time spi_next_event(const Spi& s);
// The level on SS as the controller hears it (its alternate input).
void spi_ss_input(Spi& s, bool level, Time t);
// The system clock stood for `stood` cycles (STOP mode).
void spi_delay(Spi& s, Time stood);

}  // namespace vboard::periph
