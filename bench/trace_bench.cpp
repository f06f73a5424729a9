// trace_bench: the chip on chip_bench's busy loop (ADD, XOR, INC, DJNZ on
// working registers) for a number of clocks, with the emulator's trace off
// or on; small and without a benchmark library, so that callgrind can count
// its instructions:
//   valgrind --tool=callgrind build/bench/trace_bench off 20000000
//   valgrind --tool=callgrind build/bench/trace_bench on 20000000
// Run by hand; the figures are reported, never asserted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vboard/chip.h"
#include "vboard/ocd_chip.h"

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "off";
  uint64_t clocks = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20'000'000;
  vboard::ChipOptions options;
  if (mode != "plain") options.revision = {0x81, 0x00};  // plain: the default revision
  vboard::Chip chip = vboard::make_chip(options);
  // 1000: SRP #10h; LD R6,#0; LOOP: ADD R1,R2; XOR R3,R4; INC R5; DJNZ R6,LOOP; JR LOOP
  const uint8_t loop[] = {0x01, 0x10, 0x6C, 0x00, 0x02, 0x12, 0xB2, 0x34, 0x5E, 0x6A, 0xF9, 0x8B, 0xF7};
  for (size_t i = 0; i < sizeof loop; ++i) chip.flash[0x1000 + i] = loop[i];
  chip.flash[2] = 0x10;
  chip.flash[3] = 0x00;
  vboard::reset_chip(chip, vboard::ResetCause::power_on);
  vboard::chip_on_byte(chip, 0x80);
  if (mode == "on") {
    for (uint8_t b : {0x40, 0x02, 0x80}) vboard::chip_on_byte(chip, b);  // tracing on
  }
  constexpr uint64_t slice = 2'000'000;
  while (chip.cpu.cycles < clocks) vboard::advance_chip(chip, chip.cpu.cycles + slice);
  std::printf("%s: %llu clocks, R5 %02X\n", mode.c_str(), static_cast<unsigned long long>(chip.cpu.cycles),
              chip.cpu.regs[0x15]);
  return 0;
}
