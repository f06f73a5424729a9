// Phases 1 to 3: cleaning, splitting into fields, operand kinds; and the
// operand values and number texts that later phases read.
#include <gtest/gtest.h>

#include "assembly_fixture.h"

namespace mavek {
namespace {

using testing::assemble;
using testing::Upto;

struct FieldCase {
  std::string source;
  std::string label, mnemonic, op1, op2, op3;
};

TEST(LineFields, SplitIntoLabelMnemonicAndOperands) {
  const FieldCase cases[] = {
      {":LOOP\tld r1,#%10\t' count", ":LOOP", "LD", "R1", "#%10", ""},
      {" \t  \t", "", "", "", "", ""},
      {"'comment only", "", "", "", "", ""},
      {"label", "LABEL", "", "", "", ""},
      {"  NOP", "", "NOP", "", "", ""},
      {"ADD R1,R2", "ADD", "R1", "R2", "", ""},  // column 1 is always the label
      {"  LEA RR2 %10 RR4 EXTRA WORDS", "", "LEA", "RR2", "%10", "RR4"},
      {"  LD R1,,R2", "", "LD", "R1", "R2", ""},
      {"  DB %41 'A'", "", "DB", "%41", "", ""},
      {"", "", "", "", "", ""},
      {std::string(" DB \0\x01\xFF", 7), "", "DB", std::string("\0\x01\xFF", 3), "", ""},
  };
  for (const FieldCase& c : cases) {
    Assembly a = assemble({c.source}, Upto::phase3);
    const Statement& s = a.lines[0];
    EXPECT_EQ(s.label, c.label) << c.source;
    EXPECT_EQ(s.mnemonic, c.mnemonic) << c.source;
    EXPECT_EQ(s.operand[0], c.op1) << c.source;
    EXPECT_EQ(s.operand[1], c.op2) << c.source;
    EXPECT_EQ(s.operand[2], c.op3) << c.source;
    EXPECT_EQ(s.error_code, 0);
    EXPECT_EQ(s.source_text, c.source);  // the listing shows the line as read
  }
}

TEST(LineFields, CleanedTextKeepsTheBlankBeforeAComment) {
  Assembly a = assemble({":LOOP\tld r1,#%10\t' count"}, Upto::phase3);
  EXPECT_EQ(a.lines[0].working_text, ":LOOP LD R1 #%10 ");
}

struct OperandCase {
  std::string text;
  uint8_t kind;
  int32_t value;
};

TEST(Operands, KindAndValueFromThePrefix) {
  const OperandCase cases[] = {
      {"", 1, 0},         {"R16", 2, 16},       {"RESET", 2, 0},    {"@%E0", 6, 224},
      {"@ER%30", 7, 48},  {"@RR4", 13, 4},      {"RR4", 12, 4},     {"@R7", 3, 7},
      {"#%FF", 4, 255},   {"#-1", 4, -1},       {"/EQ", 11, 6},     {"/Z", 11, 6},
      {"/NE", 11, 14},    {"/NZ", 11, 14},      {"/NC", 11, 15},    {"/F", 11, 0},
      {"/ULE", 11, 3},    {"/XY", 11, 0},       {"/UGE", 11, 15},   {"/ULT", 11, 7},       {":LOOP", 5, 0},    {"#:TEN", 4, 0},
      {"@:PTR", 6, 0},    {"%1F", 5, 31},       {"%", 5, 0},        {"12AB", 5, 12},
      {"&H20", 5, 32},    {"&17", 5, 15},       {"&B101", 5, 5},    {"LOOP", 5, 0},
      {"%FFFFFFFF", 5, -1}, {"-1", 5, -1},      {"%0X1F", 5, 31},   {"%-1", 5, -1},
      {"99999999999", 5, -1}, {"%10+2", 5, 16}, {"4096", 5, 4096},  {"@", 6, 0},
      // "@E" without the "R" (a "%" left out of "@%E0") is the plain
      // indirect form, whose number text "E0" reads as 0.
      {"@E0", 6, 0},      {"@E", 6, 0},         {"@ER", 7, 0},      {"@XR5", 6, 0},
  };
  for (const OperandCase& c : cases) {
    EXPECT_EQ(operand_kind(c.text), c.kind) << c.text;
    EXPECT_EQ(operand_value(c.text), c.value) << c.text;
  }
}

TEST(Operands, Phase3StoresTheKindsOfAllThreeOperands) {
  Assembly a = assemble({"  LD R1,#%10", " LEA RR2,%10,RR4", " NOP"}, Upto::phase3);
  EXPECT_EQ(a.lines[0].operand_kind, (std::array<uint8_t, 3>{2, 4, 1}));
  EXPECT_EQ(a.lines[1].operand_kind, (std::array<uint8_t, 3>{12, 5, 12}));
  EXPECT_EQ(a.lines[2].operand_kind, (std::array<uint8_t, 3>{1, 1, 1}));
}

}  // namespace
}  // namespace mavek
