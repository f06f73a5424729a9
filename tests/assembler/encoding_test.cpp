// Phases 4, 5, 7 and 8: choosing the instruction form and encoding it.
#include <gtest/gtest.h>

#include "assembler/instruction_table.h"
#include "assembly_fixture.h"

namespace mavek {
namespace {

using testing::assemble;
using testing::code_of;
using testing::Upto;

struct SelectionCase {
  std::string source;
  uint8_t id;
  uint8_t length;
  uint8_t relative;
};

TEST(Selection, FirstFormWithTheSameMnemonicAndKinds) {
  const SelectionCase cases[] = {
      {"", 0, 0, 0},           {"'note", 0, 0, 0},        {":HERE", 0, 0, 0},
      {" NOP", 11, 1, 0},      {" nop", 11, 1, 0},        {" LD R1 #5", 163, 2, 0},
      {" LD %E1 #5", 169, 3, 0}, {" LD %E1 %E2", 167, 3, 0}, {" JP /Z :LOOP", 186, 3, 0},
      {" JR /Z :LOOP", 187, 2, 2}, {" JR :LOOP", 198, 2, 1}, {" DJNZ R3 :LOOP", 194, 2, 2},
      {" BTJZ 3 R2 :LOOP", 190, 3, 3}, {" DB %41", 3, 1, 0},   {":TEN EQU 10", 2, 0, 0},
      {" (RSV1)", 4, 0, 0},    {" ORG %1000", 1, 0, 0},
      // No form fits: wrong kinds, surplus or missing operands.
      {" LD R1 R2", 255, 0, 0}, {" NOP R1", 255, 0, 0},    {" ORG", 255, 0, 0},
      {" DB 1,2", 255, 0, 0},   {" FOO", 255, 0, 0},       {" (END)", 255, 0, 0},
  };
  for (const SelectionCase& c : cases) {
    Assembly a = assemble({c.source}, Upto::phase5);
    const Statement& s = a.lines[0];
    EXPECT_EQ(s.instruction_id, c.id) << c.source;
    EXPECT_EQ(s.error_code, c.id == 255 ? 40 : 0) << c.source;
    EXPECT_EQ(s.length, c.length) << c.source;
    EXPECT_EQ(s.relative_operand, c.relative) << c.source;
  }
}

struct EncodingCase {
  std::string source;  // assembled at address 1000 hex
  std::string code;
  uint8_t error;
};

// Together these use every operand kind and every placement code of the
// built-in rows.
TEST(Encoding, EveryKindAndPlacement) {
  const EncodingCase cases[] = {
      {" NOP", "0F", 0},
      {" INC R3", "3E", 0},                  // 5: high nibble of byte 1
      {" SRP #%20", "01 20", 0},             // immediate, 2: byte 2
      {" INC %E1", "20 E1", 0},
      {" SRL %E1", "1F C0 E1", 0},           // 3: byte 3 behind a prefix
      {" INC @%E1", "21 E1", 0},             // indirect register
      {" PUSHX %123", "C8 12 30", 0},        // 13: top 8 bits, low nibble high
      {" ADD R1,R2", "02 12", 0},            // 7 and 8: nibbles of byte 2
      {" ADD R1,@R2", "03 12", 0},           // indirect working register
      {" CPC R1,R2", "1F A2 12", 0},         // 9 and 10: nibbles of byte 3
      {" ADD %E1,%E2", "04 E2 E1", 0},
      {" CPC %E1,%E2", "1F A4 E2 E1", 0},    // 4: byte 4
      {" ADD @%E1,#5", "07 E1 05", 0},
      {" ADDX %123,%456", "08 45 61 23", 0}, // 14 and 13
      {" CPCX %123,%456", "1F A8 45 61 23", 0},  // 16 and 15
      {" LDWX %123,%456", "1F E8 45 61 23", 0},
      {" LDX R1,%ABC", "84 1A BC", 0},       // 12: low nibble of byte 2, byte 3
      {" LDX %ABC,R1", "94 1A BC", 0},
      {" LDE R1,@RR2", "82 12", 0},          // indirect working register pair
      {" LEA RR2,%10,RR4", "99 24 10", 0},   // working register pairs
      {" LDX @%40,@ER%30", "87 30 40", 0},   // indirect extended pair
      {" JP /Z,%1234", "6D 12 34", 0},       // condition, 17: 16-bit address
      {" JP @RR4", "C4 E4", 0},
      {" CALL %1234", "D6 12 34", 0},
      {" JR /NZ,%1000", "EB FE", 0},
      {" DJNZ R3,%1000", "3A FE", 0},
      {" BSET 7,R3", "E2 F3", 0},            // 11: bit number
      {" BTJNZ 3,R5,%1000", "F6 B5 FD", 0},
      {" BTJZ 0,@R5,%1003", "F7 05 00", 0},
      {" LD R2,#%12", "2C 12", 0},
      {" DB %41", "41", 0},                  // 1: byte 1
      {" JP %10000", "8D 00 00", 0},         // 17 keeps the low 16 bits only
      // Out of range: 0 takes the value's place, the opcode bits stay.
      {" LD R16,#1", "0C 01", 80},
      {" LD R2,#-1", "2C 00", 80},
      {" BSET 8,R3", "E2 83", 80},
      {" DB 300", "00", 80},
      {" LDX R1,%1000", "84 10 00", 80},
      {" ADD R1,R2 'x", "02 12", 0},
  };
  for (const EncodingCase& c : cases) {
    Assembly a = assemble({" ORG %1000", c.source}, Upto::phase8);
    const Statement& s = a.lines[1];
    EXPECT_EQ(code_of(s), c.code) << c.source;
    EXPECT_EQ(s.error_code, c.error) << c.source;
  }
}

// An operand with the largest value its place takes must stay inside the
// form's length, and a form must use the bytes its length claims.
TEST(Encoding, EveryRowFillsExactlyItsLength) {
  Assembly a;
  load_instruction_table(a);
  for (int32_t r = 0; r < a.row_count; ++r) {
    const InstructionRow& row = a.rows[r];
    Assembly one;
    load_instruction_table(one);
    Statement& s = one.lines.emplace_back();
    s.instruction_id = static_cast<uint8_t>(r);
    s.length = row.length;
    for (size_t k = 0; k < 3; ++k) {
      uint8_t p = row.placement[k];
      const char* largest = p == 0 ? "0" : p <= 4 ? "%FF" : p <= 10 ? "%F" : p == 11 ? "7"
                          : p <= 16 ? "%FFF" : "%FFFF";
      s.operand[k] = row.kind[k] == 1 ? "" : row.kind[k] == 11 ? "/NC" : largest;
    }
    phase7_opcodes(one);
    phase8_operands(one);
    EXPECT_EQ(s.error_code, 0) << r;
    for (size_t b = row.length; b < 5; ++b) EXPECT_EQ(s.code[b], 0) << "row " << r << " byte " << b;
    if (row.length >= 2) {
      EXPECT_NE(s.code[row.length - 1], 0) << "row " << r;
    }
  }
}

// The encoder knows no instruction: a table row with the one placement code
// the built-in rows leave out, and one with a code that names no place.
TEST(Encoding, PlacementsOutsideTheBuiltInRows) {
  const BuiltInRow rows[] = {
      {0, "", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
      {1, "LOW", 5, 1, 1, 1, 0xA0, 0, 6, 0, 0, 0},
      {2, "ODD", 5, 1, 1, 1, 0x11, 0, 18, 0, 0, 0},
      {3, "(END)", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  Assembly a;
  load_rows(a, rows);
  for (const char* line : {" LOW 5", " LOW 16", " ODD 5"}) {
    Statement& s = a.lines.emplace_back();
    s.working_text = line;
  }
  phase1_clean_lines(a);
  phase2_split_fields(a);
  phase3_operand_kinds(a);
  phase4_instruction_ids(a);
  phase5_lengths(a);
  phase6_addresses_and_names(a);
  phase7_opcodes(a);
  ::testing::internal::CaptureStdout();
  phase8_operands(a);
  EXPECT_EQ(testing::captured_console(), "ERROR\n");
  EXPECT_EQ(code_of(a.lines[0]), "A5");
  EXPECT_EQ(code_of(a.lines[1]), "A0");
  EXPECT_EQ(a.lines[1].error_code, 80);
  EXPECT_EQ(code_of(a.lines[2]), "11");
  EXPECT_EQ(a.lines[2].error_code, 0);
}

}  // namespace
}  // namespace mavek
