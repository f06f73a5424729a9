#include "reference/operand_roles.h"

namespace reference {
namespace {

namespace kind = mavek::kind;

// Placement codes of the encoder (encoding.cpp) that say what a kind-5
// operand is.
constexpr uint8_t place_db_byte = 1;
constexpr uint8_t place_bit = 11;
constexpr uint8_t place_first_12_bit = 12;
constexpr uint8_t place_last_12_bit = 16;
constexpr uint8_t place_16_bit = 17;

Role role_of_number(const mavek::InstructionRow& row, size_t operand) {
  uint8_t place = row.placement[operand];
  if (row.relative_operand == operand + 1) return Role::relative;
  if (place == place_16_bit) return Role::address;
  if (place == place_bit) return Role::bit;
  if (place >= place_first_12_bit && place <= place_last_12_bit) return Role::extended_reg;
  if (place == place_db_byte) return Role::byte_value;
  if (place == 0) return Role::directive_value;
  // LD r,X(r) and its kin: three operands, the number between two registers.
  if (row.kind[2] != kind::none) return Role::offset;
  return Role::reg;
}

// INCW, DECW and MULT work on a register pair, CALL @ jumps through one:
// people write the pair there.
bool takes_a_pair(const std::string& mnemonic) {
  return mnemonic == "INCW" || mnemonic == "DECW" || mnemonic == "MULT" || mnemonic == "CALL";
}

}  // namespace

Role role_of(const mavek::InstructionRow& row, size_t operand) {
  switch (row.kind[operand]) {
    case kind::working_register: return Role::working;
    case kind::indirect_working_register: return Role::indirect_working;
    case kind::register_pair: return Role::pair;
    case kind::indirect_register_pair: return Role::indirect_pair;
    case kind::immediate: return Role::immediate;
    case kind::indirect_register: return Role::indirect_reg;
    case kind::indirect_extended: return Role::indirect_extended;
    case kind::condition: return Role::condition;
    case kind::address: return role_of_number(row, operand);
    default: return Role::none;
  }
}

std::string placeholder(Role role) {
  switch (role) {
    case Role::none: return "";
    case Role::working: return "Rn";
    case Role::indirect_working: return "@Rn";
    case Role::pair: return "RRn";
    case Role::indirect_pair: return "@RRn";
    case Role::immediate: return "#imm";
    case Role::reg: return "reg";
    case Role::indirect_reg: return "@reg";
    case Role::indirect_extended: return "@ERreg";
    case Role::extended_reg: return "ereg";
    case Role::offset: return "offset";
    case Role::address: return "addr";
    case Role::relative: return ":label";
    case Role::bit: return "bit";
    case Role::byte_value: return "byte";
    case Role::directive_value: return "value";
    case Role::condition: return "/cc";
  }
  return "";
}

std::string example_text(Role role, size_t operand, const std::string& mnemonic) {
  std::string n = std::to_string(2 * (operand + 1));
  switch (role) {
    case Role::none: return "";
    case Role::working: return "R" + n;
    case Role::indirect_working: return "@R" + n;
    case Role::pair: return "RR" + n;
    case Role::indirect_pair: return "@RR" + n;
    case Role::immediate: return "#%10";
    case Role::reg: return "%E" + n;
    case Role::indirect_reg: return "@%E" + n;
    case Role::indirect_extended: return "@ER%E" + n;
    case Role::extended_reg: return operand == 0 ? "%123" : "%456";
    case Role::offset: return "%10";
    case Role::address: return "%1234";
    case Role::relative: return ":LOOP";
    case Role::bit: return "3";
    case Role::byte_value: return "%41";
    case Role::directive_value: return mnemonic == "ORG" ? "%1000" : "10";
    case Role::condition: return "/NZ";
  }
  return "";
}

std::vector<std::string> texts_people_try(Role role, size_t operand, const std::string& mnemonic) {
  std::string n = std::to_string(2 * (operand + 1));
  bool pair = takes_a_pair(mnemonic);
  switch (role) {
    case Role::reg: return pair ? std::vector<std::string>{"R" + n, "RR" + n} : std::vector<std::string>{"R" + n};
    case Role::indirect_reg:
      return pair ? std::vector<std::string>{"@R" + n, "@RR" + n} : std::vector<std::string>{"@R" + n};
    case Role::indirect_pair: return {"@%E" + n};
    case Role::condition: return {"NZ"};
    case Role::immediate: return {"%10"};
    default: return {};
  }
}

std::vector<Notation> notation() {
  return {
      {"Rn", "`R0` ... `R15`", "working register n (of the 16 that SRP selects)"},
      {"@Rn", "`@R0` ... `@R15`", "the register whose address working register n holds"},
      {"RRn", "`RR0` ... `RR14` (even)", "working register pair n, n+1"},
      {"@RRn", "`@RR0` ... `@RR14` (even)", "the address a working register pair holds"},
      {"reg", "`%00` ... `%FF`, or an EQU name", "register address; `%E0` ... `%EF` are R0 ... R15"},
      {"@reg", "`@%00` ... `@%FF`", "the register (or pair) whose address register reg holds"},
      {"@ERreg", "`@ER%00` ... `@ER%FF`", "the 12-bit address a register pair at reg holds"},
      {"ereg", "`%000` ... `%FFF`", "12-bit register address"},
      {"#imm", "`#10`, `#%0A`, `#:NAME`", "immediate value, 0 ... 255"},
      {"offset", "`%00` ... `%FF`", "byte added to the register's value"},
      {"addr", "`%1234`, or a label `:START`", "16-bit program address"},
      {":label", "`:LOOP`, or `%1234`", "branch target within -128 ... +127 bytes of the next instruction"},
      {"bit", "`0` ... `7`", "bit number"},
      {"/cc", "`/Z`, `/NZ`, `/C` ...", "condition, always with its slash (the list is below)"},
      {"byte", "`0` ... `255`, `%00` ... `%FF`", "one data byte"},
      {"value", "a number, or a name", "ORG's address, EQU's value"},
  };
}

}  // namespace reference
