// The decode tables: one row per opcode of the first page and one per opcode
// of the page behind the 1Fh prefix, laid out like the opcode maps of the
// eZ8 CPU User Manual ("Opcode Maps"): upper nibble by lower nibble.
//
// A row holds the mnemonic, the operand decoder (Mode: where the operands
// sit in the bytes after the opcode and how they are addressed), the
// operation, the instruction's length in bytes with its opcode(s), and its
// instruction cycles (the second figure of the map's cells; the first, the
// fetch cycles, equals the length). How the two make the time of a step is
// in choices.md ("Cycles").
//
// Operand notation is the manual's: r working register, R 8-bit register
// address, I indirect, rr/RR register pairs, ER 12-bit address, IM
// immediate, X relative or index byte, DA 16-bit address, cc condition.
#pragma once

#include <array>
#include <cstdint>

namespace vboard::ez8 {

enum class Mode : uint8_t {
  none,
  // Two operands giving a destination address and a source value.
  r_r, r_Ir,      // {dst, src}: working registers, src direct or indirect
  R_R, IR_R,      // src, dst
  R_IM, IR_IM,    // dst, IM
  ER_ER, IM_ER,   // src[11:4] {src[3:0], dst[11:8]} dst[7:0] / IM {0, dst[11:8]} dst[7:0]
  Ir_r, R_IR,     // {Idst, src} / src, Idst
  r_ER, Ir_ER,    // {dst, src[11:8]} src[7:0]
  ER_r, ER_Ir,    // {src, dst[11:8]} dst[7:0]
  IRR_R, IRR_IR,  // src pair holds a 12-bit address, dst
  R_IRR, IR_IRR,  // src, dst pair holds a 12-bit address
  r_rX, rX_r,     // {dst, base} X / {src, base} X: 8-bit index in the RP page
  r_rrX, rrX_r,   // {dst, base pair} X / {src, base pair} X: 12-bit index
  // One operand.
  R, IR,          // one register: R, or the register an R holds the address of
  RR, IRR,        // one register pair: RR, or the pair an R holds the address of
  ER,             // addr[11:4] {addr[3:0], 0}
  IM,             // one immediate byte
  DA,             // 16-bit program address, high byte first
  // The register or condition sits in the opcode's upper nibble.
  r_X_op,         // DJNZ r, X
  cc_X_op,        // JR cc, X
  r_IM_op,        // LD r, IM
  cc_DA_op,       // JP cc, DA
  r_op,           // INC r
  // Fields the operation reads itself.
  nibbles,        // {a, b}
  nibbles_X,      // {a, b} X
};

enum class Op : uint8_t {
  undefined, brk, nop,
  add, adc, sub, sbc, or_, and_, tcm, tm, cp, xor_, cpc, ld, ldwx,
  rlc, rl, rrc, rr, sra, srl, inc, dec, da, com, clr, swap, bswap,
  incw, decw, mult, push, pop, pushx, popx,
  srp, djnz, jr, jp, jp_indirect, call, call_indirect, ret, iret, trap,
  atm, wdt, stop, halt, di, ei, rcf, scf, ccf,
  lde_load, ldei_load, lde_store, ldei_store,
  ldc_load, ldci_load, ldc_indirect, ldc_store, ldci_store,
  lea, lea_word, bit, btj, btj_indirect,
  prefix,  // 1Fh: the second page
};

struct Row {
  const char* mnemonic;
  Mode mode;
  Op op;
  uint8_t length;  // bytes, opcode (and prefix) included
  uint8_t cycles;  // instruction cycles
};

namespace rows {
using M = Mode;
using O = Op;
// Undefined opcodes take the illegal-instruction trap, timed as TRAP.
inline constexpr Row none{"?", M::none, O::undefined, 1, 6};
// The eight addressing forms of an arithmetic or logic operation, opcodes
// x2h-x9h of its row (xAh-xFh are the columns every row shares).
struct Family { std::array<Row, 8> forms; };
constexpr Family family(const char* name, const char* extended, Op op) {
  return {{{{name, M::r_r, op, 2, 3}, {name, M::r_Ir, op, 2, 4}, {name, M::R_R, op, 3, 3},
            {name, M::IR_R, op, 3, 4}, {name, M::R_IM, op, 3, 3}, {name, M::IR_IM, op, 3, 4},
            {extended, M::ER_ER, op, 4, 3}, {extended, M::IM_ER, op, 4, 3}}}};
}
constexpr Row djnz{"DJNZ", M::r_X_op, O::djnz, 2, 3};
constexpr Row jr{"JR", M::cc_X_op, O::jr, 2, 2};
constexpr Row ld_r_im{"LD", M::r_IM_op, O::ld, 2, 2};
constexpr Row jp_cc{"JP", M::cc_DA_op, O::jp, 3, 2};
constexpr Row inc_r{"INC", M::r_op, O::inc, 1, 2};
}  // namespace rows

// First opcode map.
constexpr std::array<Row, 256> first_page_map() {
  using namespace rows;
  std::array<Row, 256> t{};
  t.fill(none);
  // Columns 0 and 1: one-operand instructions, R and IR.
  const Row column0[16] = {
      {"BRK", M::none, O::brk, 1, 1},   {"RLC", M::R, O::rlc, 2, 2},
      {"INC", M::R, O::inc, 2, 2},      {"DEC", M::R, O::dec, 2, 2},
      {"DA", M::R, O::da, 2, 2},        {"POP", M::R, O::pop, 2, 2},
      {"COM", M::R, O::com, 2, 2},      {"PUSH", M::R, O::push, 2, 2},
      {"DECW", M::RR, O::decw, 2, 5},   {"RL", M::R, O::rl, 2, 2},
      {"INCW", M::RR, O::incw, 2, 5},   {"CLR", M::R, O::clr, 2, 2},
      {"RRC", M::R, O::rrc, 2, 2},      {"SRA", M::R, O::sra, 2, 2},
      {"RR", M::R, O::rr, 2, 2},        {"SWAP", M::R, O::swap, 2, 2}};
  const Row column1[16] = {
      {"SRP", M::IM, O::srp, 2, 2},     {"RLC", M::IR, O::rlc, 2, 3},
      {"INC", M::IR, O::inc, 2, 3},     {"DEC", M::IR, O::dec, 2, 3},
      {"DA", M::IR, O::da, 2, 3},       {"POP", M::IR, O::pop, 2, 3},
      {"COM", M::IR, O::com, 2, 3},     {"PUSH", M::IR, O::push, 2, 3},
      {"DECW", M::IRR, O::decw, 2, 6},  {"RL", M::IR, O::rl, 2, 3},
      {"INCW", M::IRR, O::incw, 2, 6},  {"CLR", M::IR, O::clr, 2, 3},
      {"RRC", M::IR, O::rrc, 2, 3},     {"SRA", M::IR, O::sra, 2, 3},
      {"RR", M::IR, O::rr, 2, 3},       {"SWAP", M::IR, O::swap, 2, 3}};
  for (int u = 0; u < 16; ++u) {
    t[u << 4 | 0x0] = column0[u];
    t[u << 4 | 0x1] = column1[u];
    t[u << 4 | 0xA] = djnz;
    t[u << 4 | 0xB] = jr;
    t[u << 4 | 0xC] = ld_r_im;
    t[u << 4 | 0xD] = jp_cc;
    t[u << 4 | 0xE] = inc_r;
  }
  // Columns 2-9 of rows 0-7, A and B: arithmetic and logic.
  const struct { int row; Family f; } families[] = {
      {0x0, family("ADD", "ADDX", O::add)}, {0x1, family("ADC", "ADCX", O::adc)},
      {0x2, family("SUB", "SUBX", O::sub)}, {0x3, family("SBC", "SBCX", O::sbc)},
      {0x4, family("OR", "ORX", O::or_)},   {0x5, family("AND", "ANDX", O::and_)},
      {0x6, family("TCM", "TCMX", O::tcm)}, {0x7, family("TM", "TMX", O::tm)},
      {0xA, family("CP", "CPX", O::cp)},    {0xB, family("XOR", "XORX", O::xor_)}};
  for (const auto& [row, f] : families) {
    for (int k = 0; k < 8; ++k) t[row << 4 | (k + 2)] = f.forms[k];
  }
  // Rows 8, 9, C-F, columns 2-9: loads, jumps and the rest.
  t[0x82] = {"LDE", M::nibbles, O::lde_load, 2, 5};
  t[0x83] = {"LDEI", M::nibbles, O::ldei_load, 2, 9};
  t[0x84] = {"LDX", M::r_ER, O::ld, 3, 2};
  t[0x85] = {"LDX", M::Ir_ER, O::ld, 3, 3};
  t[0x86] = {"LDX", M::IRR_R, O::ld, 3, 4};
  t[0x87] = {"LDX", M::IRR_IR, O::ld, 3, 5};
  t[0x88] = {"LDX", M::r_rrX, O::ld, 3, 4};
  t[0x89] = {"LDX", M::rrX_r, O::ld, 3, 4};
  t[0x92] = {"LDE", M::nibbles, O::lde_store, 2, 5};
  t[0x93] = {"LDEI", M::nibbles, O::ldei_store, 2, 9};
  t[0x94] = {"LDX", M::ER_r, O::ld, 3, 2};
  t[0x95] = {"LDX", M::ER_Ir, O::ld, 3, 3};
  t[0x96] = {"LDX", M::R_IRR, O::ld, 3, 4};
  t[0x97] = {"LDX", M::IR_IRR, O::ld, 3, 5};
  t[0x98] = {"LEA", M::nibbles_X, O::lea, 3, 3};
  t[0x99] = {"LEA", M::nibbles_X, O::lea_word, 3, 5};
  t[0xC2] = {"LDC", M::nibbles, O::ldc_load, 2, 5};
  t[0xC3] = {"LDCI", M::nibbles, O::ldci_load, 2, 9};
  t[0xC4] = {"JP", M::RR, O::jp_indirect, 2, 3};  // JP @RR: the pair holds the target
  t[0xC5] = {"LDC", M::nibbles, O::ldc_indirect, 2, 9};
  t[0xC7] = {"LD", M::r_rX, O::ld, 3, 3};
  t[0xC8] = {"PUSHX", M::ER, O::pushx, 3, 2};
  t[0xD2] = {"LDC", M::nibbles, O::ldc_store, 2, 5};
  t[0xD3] = {"LDCI", M::nibbles, O::ldci_store, 2, 9};
  t[0xD4] = {"CALL", M::RR, O::call_indirect, 2, 6};
  t[0xD5] = {"BSWAP", M::R, O::bswap, 2, 2};
  t[0xD6] = {"CALL", M::DA, O::call, 3, 3};
  t[0xD7] = {"LD", M::rX_r, O::ld, 3, 4};
  t[0xD8] = {"POPX", M::ER, O::popx, 3, 2};
  t[0xE2] = {"BIT", M::nibbles, O::bit, 2, 2};
  t[0xE3] = {"LD", M::r_Ir, O::ld, 2, 3};
  t[0xE4] = {"LD", M::R_R, O::ld, 3, 2};
  t[0xE5] = {"LD", M::IR_R, O::ld, 3, 4};
  t[0xE6] = {"LD", M::R_IM, O::ld, 3, 2};
  t[0xE7] = {"LD", M::IR_IM, O::ld, 3, 3};
  t[0xE8] = {"LDX", M::ER_ER, O::ld, 4, 2};
  t[0xE9] = {"LDX", M::IM_ER, O::ld, 4, 2};
  t[0xF2] = {"TRAP", M::IM, O::trap, 2, 6};
  t[0xF3] = {"LD", M::Ir_r, O::ld, 2, 3};
  t[0xF4] = {"MULT", M::RR, O::mult, 2, 8};
  t[0xF5] = {"LD", M::R_IR, O::ld, 3, 3};
  t[0xF6] = {"BTJ", M::nibbles_X, O::btj, 3, 3};
  t[0xF7] = {"BTJ", M::nibbles_X, O::btj_indirect, 3, 4};
  // Column F: no operands.
  t[0x0F] = {"NOP", M::none, O::nop, 1, 2};
  t[0x1F] = {"(1F page)", M::none, O::prefix, 2, 0};
  t[0x2F] = {"ATM", M::none, O::atm, 1, 2};
  t[0x5F] = {"WDT", M::none, O::wdt, 1, 2};
  t[0x6F] = {"STOP", M::none, O::stop, 1, 2};
  t[0x7F] = {"HALT", M::none, O::halt, 1, 2};
  t[0x8F] = {"DI", M::none, O::di, 1, 2};
  t[0x9F] = {"EI", M::none, O::ei, 1, 2};
  t[0xAF] = {"RET", M::none, O::ret, 1, 4};
  t[0xBF] = {"IRET", M::none, O::iret, 1, 5};
  t[0xCF] = {"RCF", M::none, O::rcf, 1, 2};
  t[0xDF] = {"SCF", M::none, O::scf, 1, 2};
  t[0xEF] = {"CCF", M::none, O::ccf, 1, 2};
  return t;
}

// Second opcode map (after 1Fh): lengths count the prefix.
constexpr std::array<Row, 256> second_page_map() {
  using namespace rows;
  std::array<Row, 256> t{};
  t.fill({"?", M::none, O::undefined, 2, 6});
  t[0x70] = {"PUSH", M::IM, O::push, 3, 2};
  const Family cpc = family("CPC", "CPCX", O::cpc);
  for (int k = 0; k < 8; ++k) {
    t[0xA2 + k] = cpc.forms[k];
    ++t[0xA2 + k].length;
  }
  t[0xC0] = {"SRL", M::R, O::srl, 3, 2};
  t[0xC1] = {"SRL", M::IR, O::srl, 3, 3};
  t[0xE8] = {"LDWX", M::ER_ER, O::ldwx, 5, 4};
  return t;
}

inline constexpr std::array<Row, 256> first_page = first_page_map();
inline constexpr std::array<Row, 256> second_page = second_page_map();

}  // namespace vboard::ez8
