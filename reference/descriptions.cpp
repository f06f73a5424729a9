// A few words on what each mnemonic of the instruction table does, for the
// reference. The generator reports a mnemonic of the table missing here.
#include <array>
#include <utility>

#include "reference/instruction_reference.h"

namespace reference {
namespace {

constexpr std::pair<std::string_view, std::string_view> words[] = {
    {"ADC", "add with carry"},
    {"ADCX", "add with carry, 12-bit register addresses"},
    {"ADD", "add"},
    {"ADDX", "add, 12-bit register addresses"},
    {"AND", "logical AND"},
    {"ANDX", "logical AND, 12-bit register addresses"},
    {"ATM", "atomic: no interrupt during the next three instructions"},
    {"BCLR", "clear a bit of a working register"},
    {"BIT0", "clear a bit of a working register"},
    {"BIT1", "set a bit of a working register"},
    {"BRK", "breakpoint for the on-chip debugger"},
    {"BSET", "set a bit of a working register"},
    {"BSWAP", "reverse the order of the 8 bits of a register"},
    {"BTJ0", "test a bit and jump when it is 0"},
    {"BTJ1", "test a bit and jump when it is 1"},
    {"BTJNZ", "test a bit and jump when it is 1"},
    {"BTJZ", "test a bit and jump when it is 0"},
    {"CALL", "call a subroutine"},
    {"CCF", "complement the carry flag"},
    {"CLR", "clear a register"},
    {"COM", "complement a register"},
    {"CP", "compare"},
    {"CPC", "compare with carry"},
    {"CPCX", "compare with carry, 12-bit register addresses"},
    {"CPX", "compare, 12-bit register addresses"},
    {"DA", "decimal adjust"},
    {"DB", "directive: one data byte"},
    {"DEC", "decrement"},
    {"DECW", "decrement a register pair"},
    {"DI", "disable interrupts"},
    {"DJNZ", "decrement a working register and jump when it is not zero"},
    {"EI", "enable interrupts"},
    {"EQU", "directive: give the label a value"},
    {"HALT", "halt mode"},
    {"INC", "increment"},
    {"INCW", "increment a register pair"},
    {"IRET", "return from an interrupt"},
    {"JP", "jump"},
    {"JR", "jump relative (a short jump, 2 bytes)"},
    {"LD", "load"},
    {"LDC", "load from or to program memory"},
    {"LDCI", "load from or to program memory, both addresses then incremented"},
    {"LDE", "load from or to external data memory"},
    {"LDEI", "load from or to external data memory, both addresses then incremented"},
    {"LDWX", "load a word, 12-bit register addresses"},
    {"LDX", "load, 12-bit register addresses"},
    {"LEA", "load effective address: register plus offset"},
    {"MULT", "multiply the two bytes of a register pair"},
    {"NOP", "no operation"},
    {"OR", "logical OR"},
    {"ORG", "directive: the address of the code that follows; opens a segment (at most four)"},
    {"ORX", "logical OR, 12-bit register addresses"},
    {"POP", "pop from the stack"},
    {"POPX", "pop from the stack, 12-bit register address"},
    {"PUSH", "push onto the stack"},
    {"PUSHX", "push onto the stack, 12-bit register address"},
    {"RCF", "reset the carry flag"},
    {"RET", "return from a subroutine"},
    {"RL", "rotate left"},
    {"RLC", "rotate left through carry"},
    {"RR", "rotate right"},
    {"RRC", "rotate right through carry"},
    {"SBC", "subtract with carry"},
    {"SBCX", "subtract with carry, 12-bit register addresses"},
    {"SCF", "set the carry flag"},
    {"SRA", "shift right arithmetic"},
    {"SRL", "shift right logical"},
    {"SRP", "set the register pointer: which 16 registers R0-R15 are"},
    {"STOP", "stop mode"},
    {"SUB", "subtract"},
    {"SUBX", "subtract, 12-bit register addresses"},
    {"SWAP", "swap the two halves of a register"},
    {"TCM", "test complement under mask"},
    {"TCMX", "test complement under mask, 12-bit register addresses"},
    {"TM", "test under mask"},
    {"TMX", "test under mask, 12-bit register addresses"},
    {"TRAP", "software trap through a vector"},
    {"WDT", "refresh the watchdog timer"},
    {"XOR", "logical exclusive OR"},
    {"XORX", "logical exclusive OR, 12-bit register addresses"},
};

}  // namespace

std::string_view description(std::string_view mnemonic) {
  for (const auto& [name, text] : words) {
    if (name == mnemonic) return text;
  }
  return "";
}

}  // namespace reference
