// The chip's debug wire: the on-chip debugger's frames, parsed by their
// command formats and carried out on the chip (chip.h).
//
// Use: hand every byte that arrives on the debug wire to chip_on_byte(); it
// returns the answer bytes the chip sends at that moment (often none).
// Between bytes, the board lets the chip's time pass with advance_chip()
// (chip.h), which runs the CPU unless the debugger holds it. The adapter's
// echo is not the chip's business: see adapter.h.
//
//   Chip chip = make_chip({});
//   chip_on_byte(chip, 0x80);              // autobaud: the chip syncs
//   std::string rev = chip_on_byte(chip, 0x00);   // "\x01\x10"
//
// Frames (all bytes after the command byte are counted by the command's
// format; answers follow the frame's last byte):
//   00 rev          -> 2 bytes      01 counter hi lo (revision 01.20 on)
//   02 status        -> 1 byte
//   03 runtime      -> 2 bytes      04 ctl v         05 ctl -> 1 byte
//   06 pc hi lo     07 pc -> 2 bytes
//   08 ah al n data(n, 0 = 256)     09 ah al n       -> n bytes
//   0A ah al nh nl data (0 = 65536) 0B ah al nh nl   -> n bytes
//   0C / 0D the same on data memory (none on this part: writes dropped,
//   reads FFh)                       0E crc           -> 2 bytes, high first
//   10 step          11 stuff op      12 instruction (1-5 bytes, its length
//   from its first bytes)            F3 84           -> 1 byte: 07h
//   40 sub ... the trace (emulator revisions, bit 15 set, only; acts in and
//   out of debug mode): trace.h
// F3h is reserved in the product specification, yet the chips answer F3h 84h
// with their program memory size in bits 2-0 (7: 64 KB), and the maker's
// debugger tools ask it before they read memory.
// Outside debug mode only 00, 02, 04 and 05 act; the others are consumed by
// their formats, their reads answer FFh and the CRC FFFFh. A command the
// revision lacks (01h before 01.20) is consumed by its format and does
// nothing. Any other command byte is ignored.
//
// The control register's bits: chip.h.
#pragma once

#include <cstdint>
#include <string>

#include "vboard/chip.h"

namespace vboard {

// Every answer byte the chip sends after receiving b.
std::string chip_on_byte(Chip& chip, uint8_t b);
bool between_frames(const Chip& chip);
// A serial break on the debug wire: the command in progress is aborted and
// the autobaud detector reset, so the chip waits for 80h again; the control
// register (debug mode), flash and the flash controller keep their state.
void serial_break(Chip& chip);

}  // namespace vboard
