// The reference's opening sections: how a line is written, the operand
// notation, numbers, the condition codes (their values assembled by mavek)
// and what error 40 means.
#include <string>
#include <vector>

#include "reference/instruction_reference.h"
#include "reference/operand_roles.h"

namespace reference {
namespace {

constexpr const char* conditions[] = {"/F",  "/LT", "/LE", "/ULE", "/OV",  "/MI", "/Z",
                                      "/EQ", "/C",  "/ULT", "/T",  "/GE",  "/GT", "/UGT",
                                      "/NOV", "/PL", "/NZ", "/NE", "/NC", "/UGE"};

constexpr const char* head =
    "# mavek instruction reference\n"
    "\n"
    "<!-- Written by instruction_reference from mavek's instruction table; do not edit.\n"
    "     To write it anew: cmake --build build --target instruction_reference &&\n"
    "     build/reference/instruction_reference docs/INSTRUCTIONS.md -->\n"
    "\n"
    "Every form of every instruction that `mavek` assembles, written the way you write it,\n"
    "with an example line and the bytes `mavek` makes of it, and the lines people try\n"
    "that are not forms (error 40), each with what to write instead. The file is made\n"
    "from the assembler's own instruction table, and every example in it was assembled\n"
    "by the assembler's own steps.\n"
    "\n"
    "## How a line is written\n"
    "\n"
    "- Column 1 is the label field. An instruction line starts with a blank or a tab\n"
    "  (` NOP`); a line that defines a label starts with it (`:LOOP NOP`). A line that\n"
    "  starts with the mnemonic takes the mnemonic for its label: `NOP` alone in column 1\n"
    "  is a label line without code.\n"
    "- Then the mnemonic and up to three operands, separated by blanks, tabs or commas.\n"
    "- Upper and lower case are the same everywhere: `ld r2,#5` is `LD R2,#5`, and\n"
    "  `:loop` is `:LOOP`.\n"
    "- `'` starts a comment. `;` does not: ` ; note` is an error 40 line.\n"
    "- A label is a name with a colon, and it keeps the colon where it is used:\n"
    "  `JR :LOOP`, `LD R2,#:COUNT`. A name defined twice keeps its first value.\n"
    "- There are no expressions and no lists: `JP :TABLE+1` is error 60 (undefined\n"
    "  name), `DB 1,2,3` is error 40 (`DB` takes one byte; write three `DB` lines).\n"
    "- The examples below are shown without the blank that starts their line.\n"
    "\n"
    "## Operands\n"
    "\n"
    "An operand's kind is decided by its first characters alone: `RR` a working\n"
    "register pair, `R` a working register, `@RR`, `@R`, `@ER` and `@` the indirect\n"
    "forms, `#` an immediate value, `/` a condition, anything else a number or a name.\n"
    "So a name that begins with R must keep its colon (`:RATE`, not `RATE`). The kind\n"
    "must be the one the form asks for; nothing is widened.\n"
    "\n"
    "The examples number working registers 2, 4 and 6 by operand position, so that a\n"
    "pair is always even.\n"
    "\n"
    "| placeholder | write | what it is |\n"
    "|---|---|---|\n";

constexpr const char* numbers =
    "\n"
    "`%E0` ... `%EF` are the register addresses of the working registers R0 ... R15:\n"
    "where a form has `reg` or `@reg`, write `%E3` (or `@%E3`) for R3. `CLR R3` is\n"
    "error 40; `CLR %E3` clears R3.\n"
    "\n"
    "Numbers: decimal `10`, hexadecimal `%0A` (also `&H0A`), octal `&O12`, binary\n"
    "`&B1010`, negative `-1`. Only the leading digits count and the rest is dropped\n"
    "without an error: `#12AB` is 12, `#1FH` is 1, `#0x10` is 0, `#%GG` is 0, and\n"
    "`#'A'` is 0 (the `'` starts a comment). A value that does not fit its place is\n"
    "error 80 in the listing.\n"
    "\n"
    "## Conditions\n"
    "\n"
    "Written with their slash: `JR /NZ,:LOOP`, `JP /C,:DONE`. Without the slash\n"
    "(`JR NZ,:LOOP`) the line is error 40. The code is the value `mavek` puts into the\n"
    "instruction. Every name of the eZ8 CPU manual's table is here, its aliases too\n"
    "(`/EQ` is `/Z`, `/ULT` is `/C`, `/UGE` is `/NC`); any other name after the slash\n"
    "is taken as `/F`, without an error: `JR /GEU,:LOOP` never jumps.\n"
    "\n"
    "| write | code |\n"
    "|---|---|\n";

constexpr const char* error_40 =
    "\n"
    "## Error 40: no such form\n"
    "\n"
    "The listing shows ` ***ERROR(40)*** ` in front of a line whose mnemonic, together\n"
    "with the kinds of its operands, is none of the forms below. Such a line gets no\n"
    "code and takes no room; the rest of the program is still assembled. The usual\n"
    "causes:\n"
    "\n"
    "- a working register where the form wants a register address: `CLR R3`, `PUSH R1`,\n"
    "  `CP R3,#10`, `ADD R1,#1`, `LD R1,R2`. Write the register address: `CLR %E3`,\n"
    "  `PUSH %E1`, `CP %E3,#10`, `ADD %E1,#1`, `LD %E1,%E2`;\n"
    "- the wrong indirect form: `CALL @RR4` (write `CALL @%E4`), `JP @%E4` (write\n"
    "  `JP @RR4`);\n"
    "- a condition without its slash: `JR NZ,:LOOP` (write `JR /NZ,:LOOP`);\n"
    "- a value without `#`: `LD R1,5` (write `LD R1,#5`);\n"
    "- too many or too few operands: `DB 1,2,3`, `NOP R1`, `ORG` alone;\n"
    "- a mnemonic the table does not have, or a line that starts in column 1 with\n"
    "  the mnemonic (it is taken for a label, and the first operand for the mnemonic).\n"
    "\n"
    "Under each mnemonic below, \"Not forms of\" lists the near misses with the line to\n"
    "write instead.\n"
    "\n";

// What the text above says of single lines, checked on the assembler.
struct Claim {
  const char* line;
  int error;
  const char* bytes;  // nullptr: not claimed
  bool column_one = false;
};
constexpr Claim claims[] = {
    {":LOOP NOP", 0, "0F"}, {"NOP", 0, "", true}, {"ld r2,#5", 0, "2C 05"}, {"; note", 40, nullptr},
    {"JP :TABLE+1", 60, nullptr}, {"DB 1,2,3", 40, nullptr}, {"DB 1", 0, "01"},
    {"CLR R3", 40, nullptr}, {"CLR %E3", 0, "B0 E3"}, {"PUSH R1", 40, nullptr}, {"PUSH %E1", 0, "70 E1"},
    {"CP R3,#10", 40, nullptr}, {"CP %E3,#10", 0, "A6 E3 0A"}, {"ADD R1,#1", 40, nullptr},
    {"ADD %E1,#1", 0, "06 E1 01"}, {"LD R1,R2", 40, nullptr}, {"LD %E1,%E2", 0, "E4 E2 E1"},
    {"CALL @RR4", 40, nullptr}, {"CALL @%E4", 0, "D4 E4"}, {"JP @%E4", 40, nullptr}, {"JP @RR4", 0, "C4 E4"},
    {":LOOP JR NZ,:LOOP", 40, nullptr}, {":LOOP JR /NZ,:LOOP", 0, "EB FE"}, {"JP /C,%1234", 0, "7D 12 34"},
    {"LD R1,5", 40, nullptr}, {"LD R1,#5", 0, "1C 05"}, {"NOP R1", 40, nullptr}, {"ORG", 40, nullptr},
    {"LD R1,#5", 40, nullptr, true}, {"LD R1,#12AB", 0, "1C 0C"}, {"LD R1,#1FH", 0, "1C 01"},
    {"LD R1,#0x10", 0, "1C 00"}, {"LD R1,#%GG", 0, "1C 00"}, {"LD R1,#'A'", 0, "1C 00"},
    {"LD R1,#&H0A", 0, "1C 0A"}, {"LD R1,#&O12", 0, "1C 0A"}, {"LD R1,#&B1010", 0, "1C 0A"},
    {"LD R1,#%0A", 0, "1C 0A"}, {"LD R1,#300", 80, nullptr},
};

void check_claims(std::vector<std::string>& problems) {
  for (const Claim& c : claims) {
    Assembled got = assemble_line(c.line, c.column_one);
    if (got.error != c.error || (c.bytes && got.bytes != c.bytes)) {
      problems.push_back(std::string(c.line) + ": error " + std::to_string(got.error) + ", bytes " + got.bytes);
    }
  }
}

std::string condition_rows(std::vector<std::string>& problems) {
  std::string rows;
  for (const char* condition : conditions) {
    Assembled got = assemble_line(std::string("JP ") + condition + ",%1234");
    if (got.error != 0 || got.bytes.empty()) problems.push_back(std::string(condition) + ": not a condition");
    // JP cc,addr puts the condition in the high half of its first byte.
    std::string code = got.bytes.empty() ? "?" : std::to_string(std::stoi(got.bytes.substr(0, 1), nullptr, 16));
    rows += "| `" + std::string(condition) + "` | " + code + " |\n";
  }
  return rows;
}

}  // namespace

std::string introduction(std::vector<std::string>& problems) {
  check_claims(problems);
  std::string text = head;
  for (const Notation& n : notation()) {
    text += "| " + n.placeholder + " | " + n.written + " | " + n.meaning + " |\n";
  }
  return text + numbers + condition_rows(problems) + error_40;
}

}  // namespace reference
