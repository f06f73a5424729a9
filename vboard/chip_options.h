// What a chip is made with: its debugger's revision, its part number, its
// clock, and the flash controller's behaviour that differs between silicon
// (and that the tests' faults set).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vboard {

// Flash status values.
inline constexpr uint8_t status_locked = 0x00;
inline constexpr uint8_t status_first_key = 0x01;
inline constexpr uint8_t status_unlocked = 0x03;
inline constexpr uint8_t status_page_erase = 0x10;
inline constexpr uint8_t status_mass_erase = 0x20;

struct ChipOptions {
  // 01.10: the revision of the 64 KB parts whose information area sits
  // under page select bit 7 at FE00h, as modelled here. No document at hand
  // gives the revision of the F642x; of the revisions the maker's debugger
  // tools know for 64 KB parts, 01.00 is the first silicon (information
  // area in data memory) and the later ones add breakpoint hardware that
  // this part's debugger chapter does not have, which leaves 01.10.
  std::array<uint8_t, 2> revision = {0x01, 0x10};
  std::string part_number = "Z8F6423FT020SC";  // blank-padded to 20 bytes
  int busy_reads = 3;               // status reads that still see an erase
  bool busy_forever = false;        // an erase never ends
  uint8_t unlocked_status = status_unlocked;  // 02h on older silicon
  uint64_t clock_hz = 20'000'000;   // the system clock the peripherals count
};

inline uint16_t revision(const ChipOptions& o) { return uint16_t(o.revision[0] << 8 | o.revision[1]); }
// The write-counter command and the PC breakpoint came with revision 01.20.
// An emulator revision (bit 15 set: 8100h, 8110h, 8120h) has a trace; the
// maker's tools give it the PC breakpoint whatever the rest says, so it has.
inline bool has_pc_breakpoint(const ChipOptions& o) { return revision(o) >= 0x0120; }
inline bool is_emulator(const ChipOptions& o) { return revision(o) & 0x8000; }

}  // namespace vboard
