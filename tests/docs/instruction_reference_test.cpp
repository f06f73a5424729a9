// docs/INSTRUCTIONS.md is what the instruction table says: the file checked
// in equals what instruction_reference writes, every claim in it holds on
// the real assembler, and the near misses people meet are answered.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reference/instruction_reference.h"

namespace {

std::string checked_in() {
  std::ifstream in(std::string(SOURCE_DIR) + "/docs/INSTRUCTIONS.md", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(InstructionReference, CheckedInFileMatchesTheTable) {
  reference::Reference made = reference::instruction_reference();
  EXPECT_TRUE(made.problems.empty()) << made.problems.front();
  EXPECT_TRUE(made.text == checked_in())
      << "docs/INSTRUCTIONS.md differs from the instruction table; write it anew:\n"
         "  cmake --build build --target instruction_reference && "
         "build/reference/instruction_reference docs/INSTRUCTIONS.md";
}

// Each form of every row is there with its bytes, and the lines that new
// users wrote first are answered with a line that assembles.
TEST(InstructionReference, ShowsFormsAndAnswersNearMisses) {
  std::string text = reference::instruction_reference().text;
  const char* expected[] = {
      "| `JR /cc,:label` | `:LOOP JR /NZ,:LOOP` | `EB FE` |",
      "| `LDX ereg,ereg` | `LDX %123,%456` | `E8 45 61 23` |",
      "| `CALL @RR2` | `CALL @%E2` |",
      "| `JP @%E2` | `JP @RR2` |",
      "| `ADD R2,#%10` | `ADD %E2,#%10` |",
      "| `PUSH R2` | `PUSH %E2` |",
      "| `CLR R2` | `CLR %E2` |",
      "| `CP R2,#%10` | `CP %E2,#%10` |",
      "| `LD R2,R4` | `LD %E2,%E4` |",
      "| `:LOOP JR NZ,:LOOP` | `:LOOP JR /NZ,:LOOP` |",
      "## Error 40: no such form",
  };
  for (const char* line : expected) EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(reference::assemble_line("CALL @RR2").error, 40);
  EXPECT_EQ(reference::assemble_line("CALL @%E2").error, 0);
}

}  // namespace
