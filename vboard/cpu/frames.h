// An instruction's trace frames, from the register accesses the CPU kept
// for it (cpu.accesses): the one writer of the frame layout that
// vboard/trace.h describes, used by the observed run loop while the trace
// only records and by the trace itself while it also matches events.
// Inline: the observed loop calls it after every instruction.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vboard/cpu/cpu.h"

namespace vboard::ez8 {

// Byte 2, bits 7-6 (bits 5-0 are the access's: Cpu::Access).
inline constexpr uint8_t frame_instruction = 0x40, frame_interrupt = 0x80;

// One frame per kept access (reads only when `reads`), the first one
// carrying the cycle bits, or one bare PC frame; each frame is built in a
// register and stored with one 8-byte write.
[[gnu::always_inline]] inline void write_frames(FrameRing& ring, const Cpu& cpu, uint16_t pc, bool interrupt,
                                                bool reads) {
  // As a little-endian word: bytes 0-1 SP (SPH, SPL: as they lie in the
  // register file), 5 FLAGS, 6-7 PC high first; 2 type, 3 address, 4 data.
  uint16_t sp;
  std::memcpy(&sp, &cpu.regs[reg_sph], 2);
  if constexpr (std::endian::native == std::endian::big) sp = uint16_t(sp >> 8 | sp << 8);
  const uint64_t common = uint64_t(sp) | uint64_t(cpu.regs[reg_flags]) << 40 |
                          uint64_t(uint16_t(pc >> 8 | pc << 8)) << 48;
  uint64_t cycle = interrupt ? frame_interrupt : frame_instruction;
  auto put = [&ring](uint64_t frame) {
    if constexpr (std::endian::native == std::endian::big) frame = __builtin_bswap64(frame);
    std::memcpy(ring.frames[ring.next].data(), &frame, 8);
    if (++ring.next == 0) ring.wrapped = true;
  };
  const int count = cpu.access_count;
  if (reads) {  // every access framed: the first with the cycle bits
    put(common | (cycle | (count ? cpu.accesses[0].bits : 0)) << 16);
    for (int i = 1; i < count; ++i) put(common | uint64_t(cpu.accesses[size_t(i)].bits) << 16);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const Cpu::Access& a = cpu.accesses[size_t(i)];
    if (!a.write()) continue;
    put(common | (cycle | a.bits) << 16);
    cycle = 0;
  }
  if (cycle) put(common | cycle << 16);
}

}  // namespace vboard::ez8
