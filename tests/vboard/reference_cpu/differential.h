// One instruction run on the board's CPU (vboard/cpu) and on the reference
// model from the same random state, everything compared afterwards: the
// 4 KB register file (FLAGS included, less the flags the manual leaves
// undefined), PC, the event, the cycles and the fetch state, HALT/STOP and
// ATM's count. Shared by the suite's test and the fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ez8_reference {

// How a case's operand bytes are drawn: a register operand names a
// register directly, a working register through its escape (Exh), or a
// 12-bit address through EEx; immediates and offsets meet the same bytes.
// mixed leans towards the escapes without keeping to one.
enum class OperandForm { mixed, plain, working, twelve_bit };
inline constexpr int operand_form_count = 4;

struct Case {
  std::array<uint8_t, 4096> regs{};
  uint16_t pc = 0;
  int prefetched = 0;             // cycles the fetch unit ran ahead (the previous instruction's)
  std::array<uint8_t, 6> code{};  // the instruction's bytes, placed at pc
  OperandForm form = OperandForm::mixed;
};

// Random register file, RP, stack pointer, FLAGS and PC; no interrupt
// request pending. The opcode comes from `opcode` (a 1Fh page opcode when
// `second_page`); operand bytes in the form asked for.
Case random_case(std::mt19937_64& rng, uint8_t opcode, bool second_page,
                 OperandForm form = OperandForm::mixed);

// A 64 KB program memory of random bytes (vectors and LDC data included).
std::vector<uint8_t> random_program(std::mt19937_64& rng);

// Runs the case on both; "" when they agree, else what differs, readable.
// `program` gets the instruction's bytes for the run and its own back after.
std::string disagreement(const Case& c, std::vector<uint8_t>& program);

// The opcodes of the second map that are instructions.
inline constexpr std::array<uint8_t, 12> second_page_opcodes = {
    0x70, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0xC1, 0xE8};

}  // namespace ez8_reference
