// The operand decoders: for each Mode of the decode table, where its
// operands sit in the bytes after the opcode and which register they name.
// b points at the first operand byte. Internal to the CPU library.
//
// Choices where the manual leaves room (choices.md, "Addressing"): the
// address an indirect register holds is an 8-bit address in the page RP
// selects, without the Exh escape; a register pair's 16-bit contents address
// the register file with their low 12 bits; indexes into the register file
// add an 8-bit X within the page (LD) or a signed X to a pair (LDX).
#pragma once

#include <cstdint>

#include "vboard/cpu/machine.h"
#include "vboard/cpu/opcode_map.h"

namespace vboard::ez8::detail {

struct Operands {
  uint16_t dst;  // register file address of the destination
  uint8_t src;   // value of the source
};

constexpr bool is_binary(Mode m) { return m >= Mode::r_r && m <= Mode::rrX_r; }
constexpr bool is_single(Mode m) { return m >= Mode::R && m <= Mode::ER; }

[[gnu::always_inline]] inline unsigned high(uint8_t b) { return b >> 4; }
[[gnu::always_inline]] inline unsigned low(uint8_t b) { return b & 0x0F; }
[[gnu::always_inline]] inline uint16_t address12(unsigned top, uint8_t bottom) { return uint16_t((top & 0x0F) << 8 | bottom); }

// The register an indirect operand points at.
template <bool observed>
[[gnu::always_inline]] inline uint16_t through(Cpu& cpu, uint16_t holder) { return page_address(cpu, read<observed>(cpu, holder)); }
template <bool observed>
[[gnu::always_inline]] inline uint16_t through_pair(Cpu& cpu, uint16_t pair) { return read_word<observed>(cpu, pair) & 0xFFF; }
template <bool observed>
[[gnu::always_inline]] inline uint16_t indexed(Cpu& cpu, uint16_t base, uint8_t x) {
  return page_address(cpu, uint8_t(read<observed>(cpu, base) + x));
}
template <bool observed>
[[gnu::always_inline]] inline uint16_t indexed_pair(Cpu& cpu, uint16_t base, uint8_t x) {
  return uint16_t((read_word<observed>(cpu, base) + int8_t(x)) & 0xFFF);
}

template <bool observed, Mode m>
[[gnu::always_inline]] inline Operands binary_operands(Cpu& cpu, const uint8_t* b) {
  if constexpr (m == Mode::r_r) return {working(cpu, high(b[0])), read<observed>(cpu, working(cpu, low(b[0])))};
  if constexpr (m == Mode::r_Ir) {
    return {working(cpu, high(b[0])), read<observed>(cpu, through<observed>(cpu, working(cpu, low(b[0]))))};
  }
  if constexpr (m == Mode::R_R) return {register8(cpu, b[1]), read<observed>(cpu, register8(cpu, b[0]))};
  if constexpr (m == Mode::IR_R) {
    return {register8(cpu, b[1]), read<observed>(cpu, through<observed>(cpu, register8(cpu, b[0])))};
  }
  if constexpr (m == Mode::R_IM) return {register8(cpu, b[0]), b[1]};
  if constexpr (m == Mode::IR_IM) return {through<observed>(cpu, register8(cpu, b[0])), b[1]};
  if constexpr (m == Mode::ER_ER) {
    uint8_t v = read<observed>(cpu, register12(cpu, unsigned(b[0]) << 4 | high(b[1])));
    return {register12(cpu, address12(b[1], b[2])), v};
  }
  if constexpr (m == Mode::IM_ER) return {register12(cpu, address12(b[1], b[2])), b[0]};
  if constexpr (m == Mode::Ir_r) {
    return {through<observed>(cpu, working(cpu, high(b[0]))), read<observed>(cpu, working(cpu, low(b[0])))};
  }
  if constexpr (m == Mode::R_IR) {
    return {through<observed>(cpu, register8(cpu, b[1])), read<observed>(cpu, register8(cpu, b[0]))};
  }
  if constexpr (m == Mode::r_ER) {
    return {working(cpu, high(b[0])), read<observed>(cpu, register12(cpu, address12(b[0], b[1])))};
  }
  if constexpr (m == Mode::Ir_ER) {
    return {through<observed>(cpu, working(cpu, high(b[0]))), read<observed>(cpu, register12(cpu, address12(b[0], b[1])))};
  }
  if constexpr (m == Mode::ER_r) {
    return {register12(cpu, address12(b[0], b[1])), read<observed>(cpu, working(cpu, high(b[0])))};
  }
  if constexpr (m == Mode::ER_Ir) {
    return {register12(cpu, address12(b[0], b[1])), read<observed>(cpu, through<observed>(cpu, working(cpu, high(b[0]))))};
  }
  if constexpr (m == Mode::IRR_R) {
    return {register8(cpu, b[1]), read<observed>(cpu, through_pair<observed>(cpu, register8(cpu, b[0])))};
  }
  if constexpr (m == Mode::IRR_IR) {
    return {through<observed>(cpu, register8(cpu, b[1])), read<observed>(cpu, through_pair<observed>(cpu, register8(cpu, b[0])))};
  }
  if constexpr (m == Mode::R_IRR) {
    return {through_pair<observed>(cpu, register8(cpu, b[1])), read<observed>(cpu, register8(cpu, b[0]))};
  }
  if constexpr (m == Mode::IR_IRR) {
    return {through_pair<observed>(cpu, register8(cpu, b[1])), read<observed>(cpu, through<observed>(cpu, register8(cpu, b[0])))};
  }
  if constexpr (m == Mode::r_rX) {
    return {working(cpu, high(b[0])), read<observed>(cpu, indexed<observed>(cpu, working(cpu, low(b[0])), b[1]))};
  }
  if constexpr (m == Mode::rX_r) {
    return {indexed<observed>(cpu, working(cpu, low(b[0])), b[1]), read<observed>(cpu, working(cpu, high(b[0])))};
  }
  if constexpr (m == Mode::r_rrX) {
    return {working(cpu, high(b[0])), read<observed>(cpu, indexed_pair<observed>(cpu, working(cpu, low(b[0])), b[1]))};
  }
  if constexpr (m == Mode::rrX_r) {  // the pair high, the source low: unlike D7h
    return {indexed_pair<observed>(cpu, working(cpu, high(b[0])), b[1]), read<observed>(cpu, working(cpu, low(b[0])))};
  }
}

// The register (or the first register of a pair) a one-operand mode names.
template <bool observed, Mode m>
[[gnu::always_inline]] inline uint16_t single_address(Cpu& cpu, const uint8_t* b) {
  if constexpr (m == Mode::R || m == Mode::RR) return register8(cpu, b[0]);
  if constexpr (m == Mode::IR || m == Mode::IRR) return through<observed>(cpu, register8(cpu, b[0]));
  if constexpr (m == Mode::ER) return register12(cpu, unsigned(b[0]) << 4 | high(b[1]));
}

// Condition codes (eZ8 CPU User Manual, "Condition Codes").
[[gnu::always_inline]] inline bool condition(unsigned cc, uint8_t f) {
  bool c = f & flag_c, z = f & flag_z, s = f & flag_s, v = f & flag_v;
  bool result = false;
  switch (cc & 7) {
    case 0: result = false; break;          // F / T
    case 1: result = s != v; break;         // LT / GE
    case 2: result = z || (s != v); break;  // LE / GT
    case 3: result = c || z; break;         // ULE / UGT
    case 4: result = v; break;              // OV / NOV
    case 5: result = s; break;              // MI / PL
    case 6: result = z; break;              // Z / NZ
    case 7: result = c; break;              // C / NC
  }
  return (cc & 8) ? !result : result;
}

}  // namespace vboard::ez8::detail
