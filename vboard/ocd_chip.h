// The simulated Z8 Encore! chip as its on-chip debugger sees it: the debug
// state, the register file, the flash controller, 64 KB of flash program
// memory and the information area.
//
// Use: fill ChipOptions, make an OcdChip with make_chip(), then hand every
// byte that arrives on the debug wire to chip_on_byte(); it returns the
// answer bytes the chip sends at that moment (often none). The adapter's
// echo is not the chip's business: see adapter.h.
//
//   OcdChip chip = make_chip({});
//   chip_on_byte(chip, 0x80);              // autobaud: the chip syncs
//   std::string rev = chip_on_byte(chip, 0x00);   // "\x01\x10"
//
// The chip never prints and never fails. Everything is plain data, so tests
// may inspect or preset chip.flash, chip.regs and chip.info directly.
//
// Frames (all bytes after the command byte are counted by the command's
// format; answers follow the frame's last byte):
//   00 rev          -> 2 bytes      02 status        -> 1 byte
//   03 runtime      -> 2 bytes      04 ctl v         (bit 7 = debug mode)
//   05 ctl          -> 1 byte       06 pc hi lo      07 pc -> 2 bytes
//   08 ah al n data(n, 0 = 256)     09 ah al n       -> n bytes
//   0A ah al nh nl data (0 = 65536) 0B ah al nh nl   -> n bytes
//   0C / 0D the same on data memory (none on this part: writes dropped,
//   reads FFh)                       0E crc           -> 2 bytes, high first
//   10 step          11 stuff op      F3 84           -> 1 byte: 07h
// F3h is reserved in the product specification, yet the chips answer F3h 84h
// with their program memory size in bits 2-0 (7: 64 KB), and the maker's
// debugger tools ask it before they read memory.
// Outside debug mode only 00, 02, 04 and 05 act; the others are consumed by
// their formats, their reads answer FFh and the CRC FFFFh. Any other command
// byte is ignored (12h, execute, is left out: its length depends on the
// instruction sent).
//
// Writing the control register with bit 0 set resets the chip (reset_chip);
// the bit then reads set once more, as the reset still running, and clear
// from the next read on (the real reset lasts some milliseconds, and the
// maker's tools poll the register every 5 ms until the bit clears).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vboard {

inline constexpr size_t flash_size = 65536;
inline constexpr size_t page_size = 512;
inline constexpr uint16_t info_base = 0xFE00;       // info area when mapped
inline constexpr uint16_t part_number_offset = 0x40;  // FE40h
inline constexpr size_t part_number_size = 20;

// Flash controller registers (12-bit register addresses).
inline constexpr uint16_t reg_flash_control = 0xFF8;  // reads as the status
inline constexpr uint16_t reg_page_select = 0xFF9;    // bit 7: info area
inline constexpr uint16_t reg_freq_high = 0xFFA;
inline constexpr uint16_t reg_freq_low = 0xFFB;

// Flash status values.
inline constexpr uint8_t status_locked = 0x00;
inline constexpr uint8_t status_first_key = 0x01;
inline constexpr uint8_t status_unlocked = 0x03;
inline constexpr uint8_t status_page_erase = 0x10;
inline constexpr uint8_t status_mass_erase = 0x20;

// OCD control register bits (product specification, On-Chip Debugger).
inline constexpr uint8_t control_debug_mode = 0x80;
inline constexpr uint8_t control_reset = 0x01;

struct ChipOptions {
  // 01.10: the revision of the 64 KB parts whose information area sits
  // under page select bit 7 at FE00h, as modelled here. No document at hand
  // gives the revision of the F642x; of the revisions the maker's debugger
  // tools know for 64 KB parts, 01.00 is the first silicon (information
  // area in data memory) and the later ones add breakpoint hardware that
  // this part's debugger chapter does not have, which leaves 01.10.
  std::array<uint8_t, 2> revision = {0x01, 0x10};
  std::string part_number = "Z8F6423FT020SC";  // NUL-padded to 20 bytes
  int busy_reads = 3;               // status reads that still see an erase
  bool busy_forever = false;        // an erase never ends
  uint8_t unlocked_status = status_unlocked;  // 02h on older silicon
};

enum class FlashState { locked, first_key, unlocked, erasing };

struct OcdChip {
  ChipOptions options;
  std::array<uint8_t, flash_size> flash{};  // erased: all FFh
  std::array<uint8_t, page_size> info{};    // information area
  std::array<uint8_t, 4096> regs{};         // register file
  bool synced = false;                      // autobaud byte seen
  uint8_t control = 0;                      // OCD control register
  int reset_reads = 0;                      // control reads that still see the reset
  uint16_t pc = 0;
  FlashState flash_state = FlashState::locked;
  uint8_t busy_status = 0;                  // status while erasing
  int busy_left = 0;                        // status reads left while erasing
  bool flash_changed = false;               // set on every change; clear it
  // The frame being received.
  uint8_t command = 0;
  std::array<uint8_t, 4> header{};
  int header_have = 0;                      // -1: between frames
  uint32_t data_left = 0;                   // data bytes still to come
  uint32_t address = 0;                     // next data address
};

OcdChip make_chip(const ChipOptions& options);
// The chip's reset (the reset pin, the debugger's reset bit, the board's
// reset key): the registers with a reset value take it, the flash controller
// is locked with page select and frequency 0, PC is loaded from the vector
// at 0002h. RAM, flash and the debugger (its control register, so debug
// mode too) keep their state: a chip in debug mode stays stopped at the
// reset vector.
void reset_chip(OcdChip& chip);
// Every answer byte the chip sends after receiving b.
std::string chip_on_byte(OcdChip& chip, uint8_t b);
bool between_frames(const OcdChip& chip);
// Forgets a frame cut off midway: the next byte is a command byte again.
void abandon_frame(OcdChip& chip);
bool debug_mode(const OcdChip& chip);
// Flash status register as a read now would see it (without counting it).
uint8_t flash_status(const OcdChip& chip);
// Program memory as the debugger reads it (info area mapped in or not).
uint8_t read_program(const OcdChip& chip, uint16_t address);

// 16-bit CRC-CCITT (x^16+x^12+x^5+1), preset FFFFh, least significant bit
// first, inverted on output: the value the chip sends for 0Eh.
uint16_t program_crc(std::span<const uint8_t> bytes);

}  // namespace vboard
