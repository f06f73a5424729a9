// The interrupt controller of the Z8 Encore! 64K Series (Product
// Specification, "Interrupt Controller"): three request registers IRQ0-IRQ2,
// each with an enable pair (ENH, ENL), and IRQCTL's master enable IRQE.
//
// An enable pair gives a request its level: 00 off, 01 level 1, 10 level 2,
// 11 level 3 (highest). Among the requests of the highest level pending, the
// one with the lowest vector wins: IRQ0 bit 7 (Timer 2, 0008h) first, IRQ2
// bit 0 (Port C0, 0036h) last. Taking one clears its request bit and IRQE,
// pushes PC low, PC high and FLAGS, and loads PC from its vector (eZ8 CPU
// User Manual, "Vectored Interrupt Processing").
#include "vboard/cpu/machine.h"

namespace vboard::ez8 {
namespace {

constexpr int source_count = 24;

uint8_t request(const Cpu& cpu, int n) { return cpu.regs[reg_irq0 + 3 * n]; }
uint8_t enable_high(const Cpu& cpu, int n) { return cpu.regs[reg_irq0enh + 3 * n]; }
uint8_t enable_low(const Cpu& cpu, int n) { return cpu.regs[reg_irq0enl + 3 * n]; }

int level(const Cpu& cpu, int source) {
  int n = source / 8, bit = source % 8;
  return ((enable_high(cpu, n) >> bit) & 1) * 2 + ((enable_low(cpu, n) >> bit) & 1);
}
bool requested(const Cpu& cpu, int source) {
  return (request(cpu, source / 8) >> (source % 8)) & 1;
}

// Sources in the controller's fixed order within a level, first wins.
int source_in_order(int k) { return (k / 8) * 8 + 7 - k % 8; }

// The source to take now, or -1.
int chosen_source(const Cpu& cpu) {
  int best = -1, best_level = 0;
  for (int k = 0; k < source_count; ++k) {
    int s = source_in_order(k);
    if (!requested(cpu, s)) continue;
    int l = level(cpu, s);
    if (l > best_level) {
      best = s;
      best_level = l;
    }
  }
  return best;
}

}  // namespace

uint16_t interrupt_vector(int source) {
  return uint16_t(0x0008 + 16 * (source / 8) + 2 * (7 - source % 8));
}

void raise_interrupt(Cpu& cpu, int source) {
  if (source < 0 || source >= source_count) return;
  cpu.regs[reg_irq0 + 3 * (source / 8)] |= uint8_t(1 << (source % 8));
  detail::update_interrupts(cpu);
}

void watchdog_interrupt(Cpu& cpu) {
  if (!(cpu.regs[reg_irqctl] & irqctl_irqe)) return;
  if (cpu.state == RunState::halted) cpu.state = RunState::running;
  detail::enter_vector(cpu, vector_watchdog);
}

namespace detail {

void update_interrupts(Cpu& cpu) {
  uint8_t any = 0;
  for (int n = 0; n < 3; ++n) any |= request(cpu, n) & (enable_high(cpu, n) | enable_low(cpu, n));
  cpu.interrupt_ready = any != 0;
}

void enter_vector(Cpu& cpu, uint16_t vector) {
  cpu.entered_vector = vector;
  // Not the hot path: the listening access paths, right whether a trace
  // listens or not.
  push_word<true>(cpu, cpu.pc);
  push<true>(cpu, cpu.regs[reg_flags]);
  cpu.regs[reg_irqctl] &= uint8_t(~irqctl_irqe);
  uint8_t high = cpu.program ? cpu.program[vector] : 0xFF;
  uint8_t low = cpu.program ? cpu.program[uint16_t(vector + 1)] : 0xFF;
  cpu.pc = uint16_t(high << 8 | low);
  cpu.prefetched = 0;
}

int take_interrupt(Cpu& cpu) {
  if (cpu.state == RunState::halted) cpu.state = RunState::running;
  if (!(cpu.regs[reg_irqctl] & irqctl_irqe) || cpu.atomic_hold > 0) return 0;
  int s = chosen_source(cpu);
  if (s < 0) return 0;
  cpu.regs[reg_irq0 + 3 * (s / 8)] &= uint8_t(~(1 << (s % 8)));
  enter_vector(cpu, interrupt_vector(s));
  update_interrupts(cpu);
  return interrupt_entry_cycles;
}

}  // namespace detail
}  // namespace vboard::ez8
