// The instruction reference (docs/INSTRUCTIONS.md), made from the
// assembler's own instruction table: every form written the way a user
// writes it, an example line with the bytes the real assembler steps give
// it, and, for the lines people try that the table lacks (error 40), what
// to write instead. instruction_reference writes it; a test compares the
// checked-in file with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reference {

struct Reference {
  std::string text;                   // the Markdown file
  std::vector<std::string> problems;  // examples that did not assemble as claimed
};

Reference instruction_reference();

// One source line assembled after " ORG %1000" by every step of mavek. A
// line is written after a blank unless it starts with a label or column_one
// asks for it as it is.
struct Assembled {
  int error = 0;           // the listing's error code, 0 for none
  int row = -1;            // the instruction form chosen (255: none)
  std::string bytes;       // "02 24"; "" for a line without code
};
Assembled assemble_line(std::string_view line, bool column_one = false);

// What the instruction does, in a few words; "" for a mnemonic not known
// (descriptions.cpp).
std::string_view description(std::string_view mnemonic);

// The sections before the instructions; a claim that does not hold goes to
// problems (introduction.cpp).
std::string introduction(std::vector<std::string>& problems);

}  // namespace reference
