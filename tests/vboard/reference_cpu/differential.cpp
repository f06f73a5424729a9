// The comparison of the board's CPU with the reference model. The only file
// of the reference that sees vboard/cpu.
#include "tests/vboard/reference_cpu/differential.h"

#include <algorithm>
#include <cstdio>

#include "tests/vboard/reference_cpu/model.h"
#include "vboard/cpu/cpu.h"

namespace ez8_reference {
namespace {

namespace board = vboard::ez8;

uint8_t operand_byte(std::mt19937_64& rng, OperandForm form) {
  switch (form) {
    case OperandForm::plain: {
      uint8_t b = uint8_t(rng());
      return (b & 0xF0) == 0xE0 ? uint8_t(b ^ 0x40) : b;  // never an Exh escape
    }
    case OperandForm::working: return uint8_t(0xE0 | (rng() & 15));
    case OperandForm::twelve_bit: {
      // Each nibble E three times in four: EEx appears in every alignment
      // a 12-bit field can take across the bytes.
      uint8_t b = 0;
      for (int shift : {4, 0}) b |= uint8_t((rng() % 4 ? 0xE : rng() & 15) << shift);
      return b;
    }
    case OperandForm::mixed: break;
  }
  unsigned pick = unsigned(rng() % 16);
  if (pick < 4) return uint8_t(0xE0 | (rng() & 15));  // Exh: a working register
  if (pick < 6) return 0xEE;                           // with its neighbour: EEx
  return uint8_t(rng());
}

std::string hex(unsigned v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, v);
  return text;
}

const char* event_name(board::StepEvent e) {
  switch (e) {
    case board::StepEvent::none: return "executed";
    case board::StepEvent::breakpoint: return "breakpoint";
    case board::StepEvent::halt: return "halt";
    case board::StepEvent::stop: return "stop";
    case board::StepEvent::undefined_opcode: return "illegal";
    case board::StepEvent::watchdog: return "watchdog";
    case board::StepEvent::pc_breakpoint: return "pc breakpoint";
  }
  return "?";
}
const char* event_name(Happened h) {
  switch (h) {
    case Happened::executed: return "executed";
    case Happened::breakpoint: return "breakpoint";
    case Happened::halt: return "halt";
    case Happened::stop: return "stop";
    case Happened::illegal: return "illegal";
    case Happened::watchdog: return "watchdog";
  }
  return "?";
}

struct Report {
  std::string text;
  int count = 0;
  void add(const std::string& what, unsigned board_value, unsigned model_value, int digits = 2) {
    if (++count > 6) return;
    text += " " + what + ": board " + hex(board_value, digits) + ", model " +
            hex(model_value, digits) + ";";
  }
};

std::string describe(const Case& c) {
  std::string s = "code";
  for (uint8_t b : c.code) s += " " + hex(b, 2);
  s += " at " + hex(c.pc, 4) + ", RP " + hex(c.regs[rp_address], 2) + ", FLAGS " +
       hex(c.regs[flags_address], 2) + ", SP " +
       hex(unsigned(c.regs[sph_address] << 8 | c.regs[spl_address]), 4) + ", fetched ahead " +
       std::to_string(c.prefetched) + ":";
  return s;
}

}  // namespace

Case random_case(std::mt19937_64& rng, uint8_t opcode, bool second_page, OperandForm form) {
  Case c;
  c.form = form;
  for (size_t i = 0; i < c.regs.size(); i += 8) {
    uint64_t v = rng();
    for (int k = 0; k < 8; ++k) c.regs[i + k] = uint8_t(v >> (8 * k));
  }
  // No request pending, so the step runs the instruction (interrupts are
  // not the subject here); the enables and IRQE stay random.
  for (uint16_t a : {0xFC0, 0xFC3, 0xFC6}) c.regs[a] = 0;
  c.regs[irqctl_address] &= 0x80;
  // The stack clear of FLAGS, RP and the stack pointer itself (FFCh-FFFh):
  // a push onto the stack pointer's own bytes is a program's fault.
  unsigned sp = 0x010 + unsigned(rng() % 0xEE0) + (unsigned(rng() % 16) << 12);
  c.regs[sph_address] = uint8_t(sp >> 8);
  c.regs[spl_address] = uint8_t(sp);
  c.pc = uint16_t(rng());
  c.prefetched = int(rng() % 10);
  size_t k = 0;
  if (second_page) c.code[k++] = 0x1F;
  c.code[k++] = opcode;
  while (k < c.code.size()) c.code[k++] = operand_byte(rng, form);
  return c;
}

std::vector<uint8_t> random_program(std::mt19937_64& rng) {
  std::vector<uint8_t> p(65536);
  for (size_t i = 0; i < p.size(); i += 8) {
    uint64_t v = rng();
    for (int k = 0; k < 8; ++k) p[i + k] = uint8_t(v >> (8 * k));
  }
  return p;
}

std::string disagreement(const Case& c, std::vector<uint8_t>& program) {
  std::array<uint8_t, 6> saved;
  for (size_t i = 0; i < saved.size(); ++i) {
    saved[i] = program[uint16_t(c.pc + i)];
    program[uint16_t(c.pc + i)] = c.code[i];
  }
  board::Cpu cpu;
  cpu.regs = c.regs;
  cpu.program = program.data();
  cpu.pc = c.pc;
  cpu.prefetched = c.prefetched;
  board::StepResult r = board::step(cpu);

  Machine m;
  m.reg = c.regs;
  m.pc = c.pc;
  m.program = program.data();
  Step s = execute_one(m);
  for (size_t i = 0; i < saved.size(); ++i) program[uint16_t(c.pc + i)] = saved[i];

  Report report;
  if (event_name(r.event) != std::string(event_name(s.what))) {
    report.text += std::string(" event: board ") + event_name(r.event) + ", model " +
                   event_name(s.what) + ";";
    ++report.count;
  }
  if (s.what != Happened::breakpoint) {
    // The manual's fetch rule: delay cycles when the instruction has more
    // bytes than its predecessor took cycles; a transfer starts the fetch over.
    int expected = std::max(0, s.length - c.prefetched) + s.cycles;
    if (r.cycles != expected) report.add("cycles", unsigned(r.cycles), unsigned(expected), 1);
    int ahead = s.transfer ? 0 : s.cycles;
    if (cpu.prefetched != ahead) report.add("fetched ahead", unsigned(cpu.prefetched), unsigned(ahead), 1);
  }
  if (cpu.pc != m.pc) report.add("PC", cpu.pc, m.pc, 4);
  if ((cpu.state == board::RunState::halted) != m.halted) report.add("halted", cpu.state == board::RunState::halted, m.halted, 1);
  if ((cpu.state == board::RunState::stopped) != m.stopped) report.add("stopped", cpu.state == board::RunState::stopped, m.stopped, 1);
  if (cpu.atomic_hold != m.atomic) report.add("ATM count", unsigned(cpu.atomic_hold), unsigned(m.atomic), 1);
  for (unsigned a = 0; a < 4096; ++a) {
    uint8_t mask = a == flags_address ? uint8_t(~s.undefined_flags) : 0xFF;
    if (int(a) == s.undefined_register) mask = 0;
    if ((cpu.regs[a] & mask) != (m.reg[a] & mask)) {
      report.add(a == flags_address ? "FLAGS" : "register " + hex(a, 3), cpu.regs[a], m.reg[a]);
    }
  }
  if (report.count == 0) return "";
  return describe(c) + report.text;
}

}  // namespace ez8_reference
