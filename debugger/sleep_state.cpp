// A CPU that sleeps: HALT or STOP just before the PC. The OCD status
// register's HALT bit tells HALT (Z8 Encore! 64K Series product
// specification, On-Chip Debugger, "OCD Status Register"); the documents
// name no way for the debugger to end HALT, and a Step Instruction on a
// halted CPU runs nothing (vboard/cpu/choices.md, "HALT under the
// debugger"). So a command that would only step or wait says once what
// starts the program again instead of doing nothing silently.
#include "debugger/session.h"
#include "layer/text.h"

namespace ez8db {
namespace {

constexpr uint8_t opcode_stop = 0x6F;
constexpr uint8_t opcode_halt = 0x7F;

std::string sleep_name(uint8_t opcode) {
  if (opcode == opcode_stop) return "STOP";
  if (opcode == opcode_halt) return "HALT";
  return "";
}

}  // namespace

std::string sleeping_after(Session& s, uint16_t pc) {
  if (pc == 0) return "";
  if (s.listing.lines.empty()) {
    std::vector<uint8_t> before = program_bytes(s, static_cast<uint16_t>(pc - 1), 1);
    return before.empty() ? "" : sleep_name(before[0]);
  }
  for (const ListingLine& line : s.listing.lines) {
    if (!line.has_code || line.address + line.code.size() != pc || line.code.size() != 1) continue;
    if (std::string name = sleep_name(line.code[0]); !name.empty()) return name;
  }
  return "";
}

std::string stop_place(Session& s, uint16_t pc) {
  if (sleeping_after(s, pc).empty()) return place_text(s, pc);
  return "PC %" + layer::hex4_text(pc) + " is past " + place_text(s, static_cast<uint16_t>(pc - 1));
}

bool need_awake(Session& s, bool waits_for_interrupt) {
  bool acked = false;
  uint8_t status = running_status(s.chip, acked);
  if (report_fault(s) || !(status & status_halt)) return true;
  std::vector<uint8_t> irqctl = read_registers(s.chip, reg_irqctl, 1);
  if (report_fault(s)) return false;
  bool enabled = !irqctl.empty() && (irqctl[0] & irqctl_enable);
  if (enabled && waits_for_interrupt) return true;
  s.say(enabled ? "The CPU sleeps in HALT mode: no instruction runs until an interrupt wakes it. \"continue\" "
                  "waits for one; \"run\" or \"reset\" starts the program again."
                : "The CPU sleeps in HALT mode with interrupts off: nothing but a reset wakes it. \"run\" or "
                  "\"reset\" starts the program again.");
  return false;
}

}  // namespace ez8db
