// What each operand of an instruction form is, told the way a user writes
// it: the kind alone does not say it (a kind-5 operand is a register address,
// a 12-bit address, a jump target, a bit number or a value, depending on
// where the form puts it), so the role is read from kind, placement and the
// relative-branch column of the row.
#pragma once

#include <string>
#include <vector>

#include "assembler/assembly.h"

namespace reference {

enum class Role {
  none,
  working,            // R0-R15
  indirect_working,   // @R0-@R15
  pair,               // RR0-RR14
  indirect_pair,      // @RR0-@RR14
  immediate,          // #value
  reg,                // 8-bit register address; %E0-%EF are R0-R15
  indirect_reg,       // @ and a register address
  indirect_extended,  // @ER and a register address
  extended_reg,       // 12-bit register address
  offset,             // the byte added to a register in a three-operand load
  address,            // 16-bit program address or label
  relative,           // label within -128..+127 of the next instruction
  bit,                // bit number 0-7
  byte_value,         // DB's byte
  directive_value,    // ORG's address, EQU's value
  condition,          // /cc
};

Role role_of(const mavek::InstructionRow& row, size_t operand);

// The placeholder the reference's form column uses ("Rn", "reg", "#imm" ...).
std::string placeholder(Role role);

// The example operand text for a role at operand position 0-2. Register
// numbers are 2, 4 and 6 by position, so a pair example is always even.
std::string example_text(Role role, size_t operand, const std::string& mnemonic);

// Texts people write for this operand that the form does not take as such
// (a working register where the form wants its register address, a
// condition without its slash ...). The reference assembles each with the
// real assembler and lists only those that fail.
std::vector<std::string> texts_people_try(Role role, size_t operand, const std::string& mnemonic);

// One line per placeholder for the notation table: placeholder, how to
// write it, what it is.
struct Notation {
  std::string placeholder, written, meaning;
};
std::vector<Notation> notation();

}  // namespace reference
