// Placeholder bodies so the library links while the instruction set is built.
#include "vboard/cpu/cpu.h"

namespace vboard::ez8 {

uint16_t interrupt_vector(int source) { return uint16_t(0x08 + 2 * source); }
void reset(Cpu& cpu) {
  cpu.pc = cpu.program ? uint16_t(cpu.program[2] << 8 | cpu.program[3]) : 0;
  cpu.state = RunState::running;
}
StepResult step(Cpu&) { return {0, StepEvent::undefined_opcode}; }
void skip_breakpoint(Cpu& cpu) { ++cpu.pc; }
StepResult run(Cpu& cpu, uint64_t) { return step(cpu); }
void end_run(Cpu& cpu) { cpu.run_until = 0; }
StepResult execute(Cpu&, std::span<const uint8_t>) { return {0, StepEvent::undefined_opcode}; }
int instruction_length(std::span<const uint8_t> bytes) { return bytes.empty() ? 0 : 1; }
void raise_interrupt(Cpu& cpu, int source) { cpu.regs[reg_irq0 + 3 * (source / 8)] |= uint8_t(1 << (source % 8)); }
uint8_t read_register(Cpu& cpu, uint16_t address) { return cpu.regs[address & 0xFFF]; }
void write_register(Cpu& cpu, uint16_t address, uint8_t value) { cpu.regs[address & 0xFFF] = value; }

}  // namespace vboard::ez8
