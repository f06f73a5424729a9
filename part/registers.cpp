// The register table of the Z8F6423, one row a register, typed from the Z8
// Encore! 64K Series Product Specification (PS0199): chapter "Register File
// Address Map" for the addresses, mnemonics and reset values, and each
// peripheral chapter's "... Control Register Definitions" for the bits.
// Reset values: hexadecimal; -1 where the map says XX. Of the copies of the
// document at hand few held these pages (the UART baud rate registers did);
// the rows of the units the board models agree with those models, which
// rest on the same chapters (tests/vboard/part_table_test.cpp checks names,
// bits and reset values); the sections of the units it does not model say
// what was typed without a copy at hand.
#include "part/part.h"

namespace part {
namespace {

constexpr Access R = Access::read_only, W = Access::write_only;

// Timers ("Timers", "Timer Control Register Definitions"). The count, reload
// and PWM registers are plain 8-bit halves of 16-bit values; F06h of each
// timer is reserved.
constexpr Field timer_ctl[] = {
    {"TEN", 7, 7, "timer enable"},
    {"TPOL", 6, 6, "input/output polarity; its meaning depends on the mode"},
    {"PRES", 5, 3, "prescale: the system clock divided by 2^PRES (1-128)"},
    {"TMODE", 2, 0,
     "mode: 0 one-shot, 1 continuous, 2 counter, 3 PWM, 4 capture, 5 compare, 6 gated, "
     "7 capture/compare"},
};
constexpr std::string_view latch_note =
    "reading TxH while the timer runs holds TxL's value for the next read of TxL";
constexpr std::string_view reload_note =
    "TxRH waits in a holding register until TxRL is written, so both change together";

// UARTs ("UART", "UART Control Register Definitions").
constexpr Field uart_stat0[] = {
    {"RDA", 7, 7, "receive data available", true},
    {"PE", 6, 6, "parity error", true},
    {"OE", 5, 5, "overrun error", true},
    {"FE", 4, 4, "framing error", true},
    {"BRKD", 3, 3, "break detected", true},
    {"TDRE", 2, 2, "transmitter data register empty", true},
    {"TXE", 1, 1, "transmitter empty: the last stop bit has gone", true},
    {"CTS", 0, 0, "level of the CTS input", true},
};
constexpr Field uart_ctl0[] = {
    {"TEN", 7, 7, "transmit enable"},
    {"REN", 6, 6, "receive enable"},
    {"CTSE", 5, 5, "CTS enable: send only while CTS is low"},
    {"PEN", 4, 4, "parity enable"},
    {"PSEL", 3, 3, "parity select: 1 odd, 0 even"},
    {"SBRK", 2, 2, "send break: hold the transmit line low"},
    {"STOP", 1, 1, "stop bits: 1 two, 0 one"},
    {"LBEN", 0, 0, "loopback enable: the receiver hears the transmitter"},
};
constexpr Field uart_ctl1[] = {
    {"MPMD1", 7, 7, "multiprocessor mode, high bit"},
    {"MPEN", 6, 6, "multiprocessor enable: a ninth bit marks address bytes"},
    {"MPMD0", 5, 5, "multiprocessor mode, low bit"},
    {"MPBT", 4, 4, "multiprocessor bit to send with the next byte"},
    {"DEPOL", 3, 3, "driver enable polarity: 1 DE active low, 0 active high"},
    {"BRGCTL", 2, 2,
     "baud rate generator control: with REN clear it requests interrupts, BRH/BRL read its count"},
    {"RDAIRQ", 1, 1, "1: only receive errors request the receive interrupt, not data"},
    {"IREN", 0, 0, "infrared encoder/decoder enable"},
};
constexpr Field uart_stat1[] = {
    {"NEWFRM", 1, 1, "the byte in the data register starts a new frame", true},
    {"MPRX", 0, 0, "multiprocessor bit of the received byte", true},
};
constexpr std::string_view brg_note =
    "BRH:BRL is the baud rate divisor: bit rate = system clock / (16 x divisor)";

// I2C ("I2C Controller", "I2C Control Register Definitions"). No copy of this
// chapter was at hand: the names and bits are the chapter's as the other
// Z8 Encore! parts of this series give them; I2CDST's reset value C0h (both
// lines idle high) is the least surprising one.
constexpr Field i2c_stat[] = {
    {"TDRE", 7, 7, "transmit data register empty", true},
    {"RDRF", 6, 6, "receive data register full", true},
    {"ACK", 5, 5, "the last byte was acknowledged", true},
    {"10B", 4, 4, "a 10-bit address is being sent", true},
    {"RD", 3, 3, "the address byte asks to read", true},
    {"TAS", 2, 2, "transmit address state: the address is being sent", true},
    {"DSS", 1, 1, "data shift state: data is being shifted", true},
    {"NCKI", 0, 0, "NACK interrupt: the last byte was not acknowledged", true},
};
constexpr Field i2c_ctl[] = {
    {"IEN", 7, 7, "I2C enable"},
    {"START", 6, 6, "send a start condition"},
    {"STOP", 5, 5, "send a stop condition"},
    {"BIRQ", 4, 4, "baud rate generator interrupt request"},
    {"TXI", 3, 3, "transmit interrupt enable"},
    {"NAK", 2, 2, "answer the next byte with a NACK"},
    {"FLUSH", 1, 1, "flush the data register"},
    {"FILTEN", 0, 0, "input filter enable"},
};
constexpr Field i2c_dst[] = {
    {"SCLIN", 7, 7, "level of SCL", true},
    {"SDAIN", 6, 6, "level of SDA", true},
    {"STPCNT", 5, 5, "the stop/start hold counter runs", true},
    {"TXRXSTATE", 4, 0, "internal state of the controller", true},
};
constexpr Field i2c_diag[] = {
    {"DIAG", 0, 0, "diagnostic mode: I2CDST shows the controller's state"},
};

// SPI ("Serial Peripheral Interface", "SPI Control Register Definitions").
// No copy of this chapter was at hand either: typed as for I2C above;
// SPIDATA is taken as undefined at reset.
constexpr Field spi_ctl[] = {
    {"IRQE", 7, 7, "interrupt request enable"},
    {"STR", 6, 6, "start an interrupt request (software)"},
    {"BIRQ", 5, 5, "baud rate generator interrupt request"},
    {"PHASE", 4, 4, "clock phase"},
    {"CLKPOL", 3, 3, "clock polarity: 1 SCK idles high"},
    {"WOR", 2, 2, "wire-OR: open-drain outputs"},
    {"MMEN", 1, 1, "master mode enable (0 slave)"},
    {"SPIEN", 0, 0, "SPI enable"},
};
constexpr Field spi_stat[] = {
    {"IRQ", 7, 7, "interrupt request; write 1 to clear"},
    {"OVR", 6, 6, "overrun; write 1 to clear"},
    {"COL", 5, 5, "collision; write 1 to clear"},
    {"ABT", 4, 4, "slave transfer aborted; write 1 to clear"},
    {"TXST", 1, 1, "a transfer is in progress", true},
    {"SLAS", 0, 0, "level of the SS input", true},
};
constexpr Field spi_mode[] = {
    {"DIAG", 5, 5, "diagnostic mode: SPIBRH/SPIBRL read the baud rate counter"},
    {"NUMBITS", 4, 2, "bits a character: 0 eight, 1-7 that many"},
    {"SSIO", 1, 1, "SS is an output"},
    {"SSV", 0, 0, "the level driven on SS"},
};
constexpr Field spi_dst[] = {
    {"SCKEN", 7, 7, "the shift clock runs", true},
    {"TCKEN", 6, 6, "the transmit clock runs", true},
    {"SPISTATE", 5, 0, "internal state of the controller", true},
};

// ADC ("Analog-to-Digital Converter", "ADC Control Register Definitions");
// typed without a copy at hand, as for I2C above.
constexpr Field adc_ctl[] = {
    {"CEN", 7, 7, "conversion enable: starts a conversion, clears when it is done"},
    {"VREF", 5, 5, "reference: 1 external (internal reference off), 0 internal"},
    {"CONT", 4, 4, "continuous conversion"},
    {"ANAIN", 3, 0, "analog input: ANA0-ANA11"},
};
constexpr Field adc_low[] = {
    {"ADCDL", 7, 6, "result bits 1-0", true},
};

// DMA ("Direct Memory Access Controller", "DMA Control Register
// Definitions"); typed without a copy at hand, as for I2C above. The request
// sources of RSS are those of the maker's DMA driver definitions.
constexpr Field dma_ctl[] = {
    {"DEN", 7, 7, "DMA enable"},
    {"DLE", 6, 6, "loop: start again at the start address after the end address"},
    {"DDIR", 5, 5, "direction: 1 register file to peripheral, 0 peripheral to register file"},
    {"IRQEN", 4, 4, "interrupt at the end address"},
    {"WSEL", 3, 3, "word select: 1 two bytes a request, 0 one"},
    {"RSS", 2, 0, "request source: 0-3 timer 0-3, 4 UART0, 5 UART1, 6 I2C"},
};
constexpr Field dma_high[] = {
    {"DMA_END_H", 7, 4, "end address bits 11-8"},
    {"DMA_START_H", 3, 0, "start/current address bits 11-8"},
};
constexpr Field dmaa_ctl[] = {
    {"DAEN", 7, 7, "DMA_ADC enable"},
    {"IRQEN", 6, 6, "interrupt after the last analog input"},
    {"ADC_IN", 3, 0, "the last analog input of the scan, from ANA0 on"},
};
constexpr Field dmaa_stat[] = {
    {"CADC", 7, 4, "the analog input being converted", true},
    {"IRQA", 2, 2, "DMA_ADC interrupt request", true},
    {"IRQ1", 1, 1, "DMA1 interrupt request", true},
    {"IRQ0", 0, 0, "DMA0 interrupt request", true},
};

// Interrupt controller ("Interrupt Controller", "Interrupt Control Register
// Definitions"). A source's priority is its ENH:ENL pair.
constexpr Field irq0[] = {
    {"T2I", 7, 7, "timer 2"},     {"T1I", 6, 6, "timer 1"},
    {"T0I", 5, 5, "timer 0"},     {"U0RXI", 4, 4, "UART 0 receive"},
    {"U0TXI", 3, 3, "UART 0 transmit"}, {"I2CI", 2, 2, "I2C"},
    {"SPII", 1, 1, "SPI"},        {"ADCI", 0, 0, "ADC"},
};
constexpr Field irq0_enh[] = {
    {"T2ENH", 7, 7, "timer 2"},   {"T1ENH", 6, 6, "timer 1"},
    {"T0ENH", 5, 5, "timer 0"},   {"U0RENH", 4, 4, "UART 0 receive"},
    {"U0TENH", 3, 3, "UART 0 transmit"}, {"I2CENH", 2, 2, "I2C"},
    {"SPIENH", 1, 1, "SPI"},      {"ADCENH", 0, 0, "ADC"},
};
constexpr Field irq0_enl[] = {
    {"T2ENL", 7, 7, "timer 2"},   {"T1ENL", 6, 6, "timer 1"},
    {"T0ENL", 5, 5, "timer 0"},   {"U0RENL", 4, 4, "UART 0 receive"},
    {"U0TENL", 3, 3, "UART 0 transmit"}, {"I2CENL", 2, 2, "I2C"},
    {"SPIENL", 1, 1, "SPI"},      {"ADCENL", 0, 0, "ADC"},
};
constexpr Field irq1[] = {{"PADxI", 7, 0, "port A or D pin x (IRQPS picks the port)"}};
constexpr Field irq1_enh[] = {{"PADxENH", 7, 0, "port A or D pin x"}};
constexpr Field irq1_enl[] = {{"PADxENL", 7, 0, "port A or D pin x"}};
constexpr Field irq2[] = {
    {"T3I", 7, 7, "timer 3"},     {"U1RXI", 6, 6, "UART 1 receive"},
    {"U1TXI", 5, 5, "UART 1 transmit"}, {"DMAI", 4, 4, "DMA"},
    {"PCxI", 3, 0, "port C pin x"},
};
constexpr Field irq2_enh[] = {
    {"T3ENH", 7, 7, "timer 3"},   {"U1RENH", 6, 6, "UART 1 receive"},
    {"U1TENH", 5, 5, "UART 1 transmit"}, {"DMAENH", 4, 4, "DMA"},
    {"CxENH", 3, 0, "port C pin x"},
};
constexpr Field irq2_enl[] = {
    {"T3ENL", 7, 7, "timer 3"},   {"U1RENL", 6, 6, "UART 1 receive"},
    {"U1TENL", 5, 5, "UART 1 transmit"}, {"DMAENL", 4, 4, "DMA"},
    {"CxENL", 3, 0, "port C pin x"},
};
constexpr Field irq_es[] = {{"IESx", 7, 0, "edge of port A/D pin x: 1 rising, 0 falling"}};
constexpr Field irq_ps[] = {{"PADxS", 7, 0, "source of interrupt PADx: 1 port D pin x, 0 port A pin x"}};
constexpr Field irq_ctl[] = {{"IRQE", 7, 7, "interrupt request enable: EI sets it, DI clears it"}};
constexpr std::string_view request_note =
    "a 1 is a pending request; writing 0 withdraws one, writing 1 raises one from software";
constexpr std::string_view priority_note =
    "ENH:ENL of a source: 00 disabled, 01 level 1 (low), 10 level 2 (nominal), 11 level 3 (high)";

// GPIO ("General-Purpose I/O", "GPIO Control Register Definitions"): PxCTL
// reaches the sub-register PxADDR selects (the table at the end).
constexpr std::string_view addr_note = "selects what PxCTL reaches: see the port sub-registers";
constexpr std::string_view in_note = "the pins' levels, whatever their direction";

// Watchdog Timer ("Watchdog Timer", "Watchdog Timer Control Register
// Definitions"). WDTCTL's reset value is the cause of the reset, so none.
constexpr Field wdt_ctl[] = {
    {"POR", 7, 7, "the last reset was a power-on reset", true},
    {"STOP", 6, 6, "the last reset was a stop-mode recovery", true},
    {"WDT", 5, 5, "the watchdog timed out", true},
    {"EXT", 4, 4, "the last reset came from the RESET pin", true},
};
constexpr std::string_view wdt_note =
    "reading clears the status bits; writing 55h then AAh lets WDTU, WDTH and WDTL be written, "
    "in that order";
constexpr std::string_view wdt_count_note =
    "WDTU:WDTH:WDTL is the 24-bit reload value; a read gives the current count";

// Flash controller ("Flash Memory", "Flash Control Register Definitions").
constexpr Field flash_stat[] = {
    {"FSTAT", 5, 0, "the controller's state: locked, unlocking, unlocked, erasing, programming", true},
};
constexpr Field flash_page[] = {
    {"INFO_EN", 7, 7, "the information area replaces program memory FE00h-FFFFh"},
    {"PAGE", 6, 0, "the 512-byte page that erase and programming work on"},
};
constexpr Field flash_prot[] = {{"SECTx", 7, 0, "1 protects sector x from erase and programming"}};
constexpr std::string_view fctl_note =
    "commands: 73h then 8Ch unlock, 95h page erase, 63h mass erase, 5Eh makes FF9h reach FPROT; "
    "another value locks the controller";
constexpr std::string_view ffreq_note = "FFREQH:FFREQL is the system clock in kHz, for the flash timing";

// CPU ("eZ8 CPU User Manual", "Register File"; the map gives them as XX).
// RP's nibbles have no mnemonics in the manual: GROUP and PAGE are ours.
constexpr Field cpu_flags[] = {
    {"C", 7, 7, "carry"},     {"Z", 6, 6, "zero"},
    {"S", 5, 5, "sign"},      {"V", 4, 4, "overflow"},
    {"D", 3, 3, "decimal adjust: the last operation was a subtraction"},
    {"H", 2, 2, "half carry"},
    {"F2", 1, 1, "user flag 2"}, {"F1", 0, 0, "user flag 1"},
};
constexpr Field cpu_rp[] = {
    {"GROUP", 7, 4, "working register group: R0's address bits 7-4"},
    {"PAGE", 3, 0, "register page: R0's address bits 11-8"},
};
constexpr std::string_view sp_note = "SPH:SPL is the 12-bit stack pointer";

constexpr Register table[] = {
    {"T0H", 0xF00, 0x00, "Timer 0 High Byte", "Timer 0", {}, {}, 0, true, latch_note},
    {"T0L", 0xF01, 0x01, "Timer 0 Low Byte", "Timer 0"},
    {"T0RH", 0xF02, 0xFF, "Timer 0 Reload High Byte", "Timer 0", {}, {}, 0, false, reload_note},
    {"T0RL", 0xF03, 0xFF, "Timer 0 Reload Low Byte", "Timer 0"},
    {"T0PWMH", 0xF04, 0x00, "Timer 0 PWM High Byte", "Timer 0"},
    {"T0PWML", 0xF05, 0x00, "Timer 0 PWM Low Byte", "Timer 0"},
    {"T0CTL", 0xF07, 0x00, "Timer 0 Control", "Timer 0", timer_ctl},
    {"T1H", 0xF08, 0x00, "Timer 1 High Byte", "Timer 1", {}, {}, 0, true, latch_note},
    {"T1L", 0xF09, 0x01, "Timer 1 Low Byte", "Timer 1"},
    {"T1RH", 0xF0A, 0xFF, "Timer 1 Reload High Byte", "Timer 1", {}, {}, 0, false, reload_note},
    {"T1RL", 0xF0B, 0xFF, "Timer 1 Reload Low Byte", "Timer 1"},
    {"T1PWMH", 0xF0C, 0x00, "Timer 1 PWM High Byte", "Timer 1"},
    {"T1PWML", 0xF0D, 0x00, "Timer 1 PWM Low Byte", "Timer 1"},
    {"T1CTL", 0xF0F, 0x00, "Timer 1 Control", "Timer 1", timer_ctl},
    {"T2H", 0xF10, 0x00, "Timer 2 High Byte", "Timer 2", {}, {}, 0, true, latch_note},
    {"T2L", 0xF11, 0x01, "Timer 2 Low Byte", "Timer 2"},
    {"T2RH", 0xF12, 0xFF, "Timer 2 Reload High Byte", "Timer 2", {}, {}, 0, false, reload_note},
    {"T2RL", 0xF13, 0xFF, "Timer 2 Reload Low Byte", "Timer 2"},
    {"T2PWMH", 0xF14, 0x00, "Timer 2 PWM High Byte", "Timer 2"},
    {"T2PWML", 0xF15, 0x00, "Timer 2 PWM Low Byte", "Timer 2"},
    {"T2CTL", 0xF17, 0x00, "Timer 2 Control", "Timer 2", timer_ctl},
    {"T3H", 0xF18, 0x00, "Timer 3 High Byte", "Timer 3", {}, {}, 0, true, latch_note},
    {"T3L", 0xF19, 0x01, "Timer 3 Low Byte", "Timer 3"},
    {"T3RH", 0xF1A, 0xFF, "Timer 3 Reload High Byte", "Timer 3", {}, {}, 0, false, reload_note},
    {"T3RL", 0xF1B, 0xFF, "Timer 3 Reload Low Byte", "Timer 3"},
    {"T3PWMH", 0xF1C, 0x00, "Timer 3 PWM High Byte", "Timer 3"},
    {"T3PWML", 0xF1D, 0x00, "Timer 3 PWM Low Byte", "Timer 3"},
    {"T3CTL", 0xF1F, 0x00, "Timer 3 Control", "Timer 3", timer_ctl},
    // F20h-F3Fh reserved.
    {"U0TXD", 0xF40, -1, "UART 0 Transmit Data", "UART 0", {}, W},
    {"U0STAT0", 0xF41, 0x06, "UART 0 Status 0", "UART 0", uart_stat0, R, 0x01},
    {"U0CTL0", 0xF42, 0x00, "UART 0 Control 0", "UART 0", uart_ctl0},
    {"U0CTL1", 0xF43, 0x00, "UART 0 Control 1", "UART 0", uart_ctl1},
    {"U0STAT1", 0xF44, 0x00, "UART 0 Status 1", "UART 0", uart_stat1},
    {"U0ADDR", 0xF45, 0x00, "UART 0 Address Compare", "UART 0"},
    {"U0BRH", 0xF46, 0xFF, "UART 0 Baud Rate High Byte", "UART 0", {}, {}, 0, false, brg_note},
    {"U0BRL", 0xF47, 0xFF, "UART 0 Baud Rate Low Byte", "UART 0"},
    {"U1TXD", 0xF48, -1, "UART 1 Transmit Data", "UART 1", {}, W},
    {"U1STAT0", 0xF49, 0x06, "UART 1 Status 0", "UART 1", uart_stat0, R, 0x01},
    {"U1CTL0", 0xF4A, 0x00, "UART 1 Control 0", "UART 1", uart_ctl0},
    {"U1CTL1", 0xF4B, 0x00, "UART 1 Control 1", "UART 1", uart_ctl1},
    {"U1STAT1", 0xF4C, 0x00, "UART 1 Status 1", "UART 1", uart_stat1},
    {"U1ADDR", 0xF4D, 0x00, "UART 1 Address Compare", "UART 1"},
    {"U1BRH", 0xF4E, 0xFF, "UART 1 Baud Rate High Byte", "UART 1", {}, {}, 0, false, brg_note},
    {"U1BRL", 0xF4F, 0xFF, "UART 1 Baud Rate Low Byte", "UART 1"},
    {"I2CDATA", 0xF50, 0x00, "I2C Data", "I2C", {}, {}, 0, true, "reading it clears RDRF"},
    {"I2CSTAT", 0xF51, 0x80, "I2C Status", "I2C", i2c_stat, R},
    {"I2CCTL", 0xF52, 0x00, "I2C Control", "I2C", i2c_ctl, {}, 0, false,
     "the board models the master: load the address byte into I2CDATA and set START; TDRE sets as each byte "
     "moves to the shift register, TAS while the address goes out; a byte takes 9 SCL periods, START and STOP "
     "one each; no acknowledge sets NCKI and holds the bus until START or STOP; reading, each byte waits until "
     "I2CDATA is read, and the byte under way when NAK or STOP is set is not acknowledged; STOP follows the byte "
     "under way; SCL is PA6 and SDA PA7, both with their alternate function set; 7-bit addresses only"},
    {"I2CBRH", 0xF53, 0xFF, "I2C Baud Rate High Byte", "I2C", {}, {}, 0, false,
     "BRH:BRL is the baud rate divisor: SCL frequency = system clock / (4 x divisor), 0 counting as 65536"},
    {"I2CBRL", 0xF54, 0xFF, "I2C Baud Rate Low Byte", "I2C"},
    {"I2CDST", 0xF55, 0xC0, "I2C Diagnostic State", "I2C", i2c_dst, R},
    {"I2CDIAG", 0xF56, 0x00, "I2C Diagnostic Control", "I2C", i2c_diag},
    // F57h-F5Fh reserved.
    {"SPIDATA", 0xF60, -1, "SPI Data", "SPI", {}, {}, 0, false,
     "the shift register: a master's write sends a character (bit 7 first; a short one left-justified) and "
     "the bits from MISO come in at bit 0 (right-justified); a write during a character is dropped and sets OVR"},
    {"SPICTL", 0xF61, 0x00, "SPI Control", "SPI", spi_ctl, {}, 0, false,
     "the board models the master: with SPIEN and MMEN set SCK idles at CLKPOL on PC3 and MOSI is PC4, MISO "
     "PC5, each once its pin's alternate function is set; PHASE 0 samples MISO on the leading edges, PHASE 1 "
     "on the trailing ones; IRQE requests the interrupt as IRQ sets; with SPIEN clear, BIRQ makes the baud rate "
     "generator a timer"},
    {"SPISTAT", 0xF62, 0x01, "SPI Status", "SPI", spi_stat, {}, 0, false,
     "IRQ sets at a character's last SCK edge (or STR); COL: SS pulled low while it is an input of an enabled "
     "master"},
    {"SPIMODE", 0xF63, 0x00, "SPI Mode", "SPI", spi_mode, {}, 0, false,
     "with SSIO set a master drives SS (PC2) at SSV: a program selects a part on PC2 by writing SSV"},
    {"SPIDST", 0xF64, 0x00, "SPI Diagnostic State", "SPI", spi_dst, R},
    {"SPIBRH", 0xF66, 0xFF, "SPI Baud Rate High Byte", "SPI", {}, {}, 0, false,
     "BRH:BRL is the baud rate divisor: SCK frequency = system clock / (2 x divisor), 0 counting as 65536; "
     "a character of n bits takes 2 x n x divisor system clocks"},
    {"SPIBRL", 0xF67, 0xFF, "SPI Baud Rate Low Byte", "SPI"},
    // F68h-F6Fh reserved.
    {"ADCCTL", 0xF70, 0x20, "ADC Control", "ADC", adc_ctl, {}, 0, false,
     "a conversion takes 5129 system clocks, then in continuous mode one every 256; the board takes the "
     "internal reference as 2.0 V and the external one (VREF pin) as 3.3 V; ANAn reaches the ADC while its "
     "pin's alternate function is set: ANA0-ANA7 are PB0-PB7, ANA8-ANA11 PH0-PH3"},
    {"ADCD_H", 0xF72, -1, "ADC Data High Byte", "ADC", {}, R, 0, false, "result bits 9-2"},
    {"ADCD_L", 0xF73, -1, "ADC Data Low Bits", "ADC", adc_low, R},
    // F74h-FAFh reserved.
    {"DMA0CTL", 0xFB0, 0x00, "DMA0 Control", "DMA", dma_ctl},
    {"DMA0IO", 0xFB1, -1, "DMA0 I/O Address", "DMA", {}, {}, 0, false,
     "the low byte of the peripheral register's address (Fxxh)"},
    {"DMA0H", 0xFB2, -1, "DMA0 Address High Nibble", "DMA", dma_high},
    {"DMA0START", 0xFB3, -1, "DMA0 Start/Current Address Low Byte", "DMA"},
    {"DMA0END", 0xFB4, -1, "DMA0 End Address Low Byte", "DMA"},
    {"DMA1CTL", 0xFB8, 0x00, "DMA1 Control", "DMA", dma_ctl},
    {"DMA1IO", 0xFB9, -1, "DMA1 I/O Address", "DMA", {}, {}, 0, false,
     "the low byte of the peripheral register's address (Fxxh)"},
    {"DMA1H", 0xFBA, -1, "DMA1 Address High Nibble", "DMA", dma_high},
    {"DMA1START", 0xFBB, -1, "DMA1 Start/Current Address Low Byte", "DMA"},
    {"DMA1END", 0xFBC, -1, "DMA1 End Address Low Byte", "DMA"},
    {"DMAA_ADDR", 0xFBD, -1, "DMA_ADC Address", "DMA", {}, {}, 0, false,
     "where in the register file the ADC results go"},
    {"DMAACTL", 0xFBE, 0x00, "DMA_ADC Control", "DMA", dmaa_ctl},
    {"DMAASTAT", 0xFBF, 0x00, "DMA_ADC Status", "DMA", dmaa_stat, R},
    {"IRQ0", 0xFC0, 0x00, "Interrupt Request 0", "Interrupt controller", irq0, {}, 0, false, request_note},
    {"IRQ0ENH", 0xFC1, 0x00, "IRQ0 Enable High Bit", "Interrupt controller", irq0_enh, {}, 0, false,
     priority_note},
    {"IRQ0ENL", 0xFC2, 0x00, "IRQ0 Enable Low Bit", "Interrupt controller", irq0_enl},
    {"IRQ1", 0xFC3, 0x00, "Interrupt Request 1", "Interrupt controller", irq1},
    {"IRQ1ENH", 0xFC4, 0x00, "IRQ1 Enable High Bit", "Interrupt controller", irq1_enh},
    {"IRQ1ENL", 0xFC5, 0x00, "IRQ1 Enable Low Bit", "Interrupt controller", irq1_enl},
    {"IRQ2", 0xFC6, 0x00, "Interrupt Request 2", "Interrupt controller", irq2},
    {"IRQ2ENH", 0xFC7, 0x00, "IRQ2 Enable High Bit", "Interrupt controller", irq2_enh},
    {"IRQ2ENL", 0xFC8, 0x00, "IRQ2 Enable Low Bit", "Interrupt controller", irq2_enl},
    // FC9h-FCCh reserved. FCEh is the Interrupt Port Select register IRQPS of
    // this part.
    {"IRQES", 0xFCD, 0x00, "Interrupt Edge Select", "Interrupt controller", irq_es},
    {"IRQPS", 0xFCE, 0x00, "Interrupt Port Select", "Interrupt controller", irq_ps},
    {"IRQCTL", 0xFCF, 0x00, "Interrupt Control", "Interrupt controller", irq_ctl},
    {"PAADDR", 0xFD0, 0x00, "Port A Address", "Port A", {}, {}, 0, false, addr_note},
    {"PACTL", 0xFD1, 0x00, "Port A Control", "Port A"},
    {"PAIN", 0xFD2, -1, "Port A Input Data", "Port A", {}, R, 0, false, in_note},
    {"PAOUT", 0xFD3, 0x00, "Port A Output Data", "Port A"},
    {"PBADDR", 0xFD4, 0x00, "Port B Address", "Port B", {}, {}, 0, false, addr_note},
    {"PBCTL", 0xFD5, 0x00, "Port B Control", "Port B"},
    {"PBIN", 0xFD6, -1, "Port B Input Data", "Port B", {}, R, 0, false, in_note},
    {"PBOUT", 0xFD7, 0x00, "Port B Output Data", "Port B"},
    {"PCADDR", 0xFD8, 0x00, "Port C Address", "Port C", {}, {}, 0, false, addr_note},
    {"PCCTL", 0xFD9, 0x00, "Port C Control", "Port C"},
    {"PCIN", 0xFDA, -1, "Port C Input Data", "Port C", {}, R, 0, false, in_note},
    {"PCOUT", 0xFDB, 0x00, "Port C Output Data", "Port C"},
    {"PDADDR", 0xFDC, 0x00, "Port D Address", "Port D", {}, {}, 0, false, addr_note},
    {"PDCTL", 0xFDD, 0x00, "Port D Control", "Port D"},
    {"PDIN", 0xFDE, -1, "Port D Input Data", "Port D", {}, R, 0, false, in_note},
    {"PDOUT", 0xFDF, 0x00, "Port D Output Data", "Port D"},
    {"PEADDR", 0xFE0, 0x00, "Port E Address", "Port E", {}, {}, 0, false, addr_note},
    {"PECTL", 0xFE1, 0x00, "Port E Control", "Port E"},
    {"PEIN", 0xFE2, -1, "Port E Input Data", "Port E", {}, R, 0, false, in_note},
    {"PEOUT", 0xFE3, 0x00, "Port E Output Data", "Port E"},
    {"PFADDR", 0xFE4, 0x00, "Port F Address", "Port F", {}, {}, 0, false, addr_note},
    {"PFCTL", 0xFE5, 0x00, "Port F Control", "Port F"},
    {"PFIN", 0xFE6, -1, "Port F Input Data", "Port F", {}, R, 0, false, in_note},
    {"PFOUT", 0xFE7, 0x00, "Port F Output Data", "Port F"},
    {"PGADDR", 0xFE8, 0x00, "Port G Address", "Port G", {}, {}, 0, false, addr_note},
    {"PGCTL", 0xFE9, 0x00, "Port G Control", "Port G"},
    {"PGIN", 0xFEA, -1, "Port G Input Data", "Port G", {}, R, 0, false, in_note},
    {"PGOUT", 0xFEB, 0x00, "Port G Output Data", "Port G"},
    {"PHADDR", 0xFEC, 0x00, "Port H Address", "Port H", {}, {}, 0, false, addr_note},
    {"PHCTL", 0xFED, 0x00, "Port H Control", "Port H"},
    {"PHIN", 0xFEE, -1, "Port H Input Data", "Port H", {}, R, 0, false,
     "the pins' levels; the 80-pin package has PH0-PH3 only"},
    {"PHOUT", 0xFEF, 0x00, "Port H Output Data", "Port H"},
    {"WDTCTL", 0xFF0, -1, "Watchdog Timer Control", "Watchdog", wdt_ctl, {}, 0, true, wdt_note},
    {"WDTU", 0xFF1, 0x00, "Watchdog Timer Reload Upper Byte", "Watchdog", {}, {}, 0, false,
     wdt_count_note},
    {"WDTH", 0xFF2, 0x04, "Watchdog Timer Reload High Byte", "Watchdog"},
    {"WDTL", 0xFF3, 0x00, "Watchdog Timer Reload Low Byte", "Watchdog"},
    // FF4h-FF7h reserved.
    {"FCTL", 0xFF8, 0x00, "Flash Control", "Flash", {}, W, 0, false, fctl_note},
    {"FPS", 0xFF9, 0x00, "Flash Page Select", "Flash", flash_page},
    {"FFREQH", 0xFFA, 0x00, "Flash Frequency High Byte", "Flash", {}, {}, 0, false, ffreq_note},
    {"FFREQL", 0xFFB, 0x00, "Flash Frequency Low Byte", "Flash"},
    {"FLAGS", 0xFFC, -1, "Flags", "CPU", cpu_flags},
    {"RP", 0xFFD, -1, "Register Pointer", "CPU", cpu_rp},
    {"SPH", 0xFFE, -1, "Stack Pointer High Byte", "CPU", {}, {}, 0, false, sp_note},
    {"SPL", 0xFFF, -1, "Stack Pointer Low Byte", "CPU"},
};

// The second register at an address of the table above.
constexpr Register shared[] = {
    {"U0RXD", 0xF40, -1, "UART 0 Receive Data", "UART 0", {}, R, 0, true,
     "reading it clears RDA, PE, OE, FE, BRKD and NEWFRM", "read at U0TXD's address"},
    {"U1RXD", 0xF48, -1, "UART 1 Receive Data", "UART 1", {}, R, 0, true,
     "reading it clears RDA, PE, OE, FE, BRKD and NEWFRM", "read at U1TXD's address"},
    {"FSTAT", 0xFF8, 0x00, "Flash Status", "Flash", flash_stat, R, 0, false, {},
     "read at FCTL's address"},
    {"FPROT", 0xFF9, 0x00, "Flash Sector Protect", "Flash", flash_prot, {}, 0, false, {},
     "at FPS's address after FCTL took 5Eh"},
};

// Port sub-registers ("GPIO Control Register Definitions": "Port A-H
// Address Register" lists what each PxADDR value selects). 00h and 06h-FFh
// select nothing.
constexpr Field sub_dd[] = {{"DD", 7, 0, "pin x: 1 input (output driver off), 0 output"}};
constexpr Field sub_af[] = {{"AF", 7, 0, "pin x: 1 the alternate function has the pin"}};
constexpr Field sub_oc[] = {{"POC", 7, 0, "pin x: 1 open drain, 0 push-pull"}};
constexpr Field sub_hde[] = {{"PHDE", 7, 0, "pin x: 1 high drive"}};
constexpr Field sub_smre[] = {{"PSMRE", 7, 0, "pin x: 1 a change on the pin ends STOP mode"}};

constexpr PortSubRegister subs[] = {
    {"DD", 0x01, 0xFF, "Data Direction", sub_dd},
    {"AF", 0x02, 0x00, "Alternate Function", sub_af},
    {"OC", 0x03, 0x00, "Output Control", sub_oc},
    {"HDE", 0x04, 0x00, "High Drive Enable", sub_hde},
    {"SMRE", 0x05, 0x00, "Stop Mode Recovery Source Enable", sub_smre},
};

}  // namespace

std::span<const Register> registers() { return table; }
std::span<const Register> shared_registers() { return shared; }
std::span<const PortSubRegister> port_sub_registers() { return subs; }

}  // namespace part
