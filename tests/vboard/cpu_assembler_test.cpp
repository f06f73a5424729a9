// The CPU's decode table against the assembler's instruction table: every
// form the assembler writes decodes to a defined instruction of the length
// the assembler gave it, and relative branches assembled to the ends of
// their reach land where the assembler aimed them.
#include <gtest/gtest.h>

#include <string>

#include "assembler/instruction_table.h"
#include "assembler/steps.h"
#include "tests/assembler/assembly_fixture.h"
#include "tests/vboard/cpu_fixture.h"
#include "vboard/cpu/opcode_map.h"

namespace vboard::ez8 {
namespace {

// A value that fits each placement code of the assembler's encoder.
const char* operand_for(uint8_t kind, uint8_t placement) {
  if (kind == mavek::kind::none) return "";
  if (kind == mavek::kind::condition) return "/NC";
  if (placement >= 1 && placement <= 4) return "%34";
  if (placement >= 5 && placement <= 10) return "%2";
  if (placement == 11) return "3";
  if (placement >= 12 && placement <= 16) return "%123";
  return "%1234";
}

const Row& decoded_row(const std::array<uint8_t, 5>& code) {
  return code[0] == 0x1F ? second_page[code[1]] : first_page[code[0]];
}

TEST(CpuAgainstAssembler, EveryFormDecodesToItsLength) {
  mavek::Assembly table;
  mavek::load_instruction_table(table);
  int checked = 0;
  for (int32_t r = 0; r < table.row_count; ++r) {
    const mavek::InstructionRow& row = table.rows[r];
    bool directive = row.length == 0 || row.mnemonic == "DB";
    if (directive) continue;
    mavek::Assembly one;
    mavek::load_instruction_table(one);
    mavek::Statement& s = one.lines.emplace_back();
    s.instruction_id = static_cast<uint8_t>(r);
    s.length = row.length;
    for (size_t k = 0; k < 3; ++k) s.operand[k] = operand_for(row.kind[k], row.placement[k]);
    mavek::phase7_opcodes(one);
    mavek::phase8_operands(one);
    ASSERT_EQ(s.error_code, 0) << row.mnemonic;
    std::string what = "row " + std::to_string(r) + " " + row.mnemonic;
    EXPECT_EQ(instruction_length(s.code), row.length) << what;
    EXPECT_NE(decoded_row(s.code).op, Op::undefined) << what;
    ++checked;
  }
  EXPECT_GT(checked, 190);
}

struct Branch {
  std::string source;  // assembled at 1000h
  uint16_t target;
};

TEST(CpuAgainstAssembler, RelativeBranchesReachBothEnds) {
  const Branch branches[] = {
      {" JR %1081", 0x1081},              // next instruction 1002h + 127
      {" JR %0F82", 0x0F82},              // 1002h - 128
      {" JR /NZ,%1081", 0x1081},
      {" DJNZ R1,%1081", 0x1081},
      {" DJNZ R1,%0F82", 0x0F82},
      {" BTJNZ 0,R1,%1082", 0x1082},      // next instruction 1003h + 127
      {" BTJNZ 0,@R2,%0F83", 0x0F83},     // 1003h - 128
  };
  for (const Branch& b : branches) {
    mavek::Assembly a = mavek::testing::assemble({" ORG %1000", b.source}, mavek::testing::Upto::phase8);
    const mavek::Statement& s = a.lines[1];
    ASSERT_EQ(s.error_code, 0) << b.source;
    testing::TestCpu t;
    t.load(0x1000, std::vector<uint8_t>(s.code.begin(), s.code.begin() + s.length));
    t.cpu.regs[1] = 0x03;     // DJNZ counts down to 2; bit 0 set for BTJNZ
    t.cpu.regs[2] = 0x01;     // @R2 points at R1
    step(t.cpu);
    EXPECT_EQ(t.cpu.pc, b.target) << b.source;
  }
}

}  // namespace
}  // namespace vboard::ez8
