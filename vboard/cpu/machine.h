// What every instruction needs from the chip: register addressing through
// RP, register access with the io map only above EFFh, the 12-bit stack, and
// program memory. Internal to the CPU library; inline for the interpreter's
// speed.
//
// Register addressing: eZ8 CPU User Manual, "Addressing Modes" and
// "Register File": a working register r is {RP[3:0], RP[7:4], r}; an 8-bit
// address R is {RP[3:0], R}, and R = Exh escapes to working register x; a
// 12-bit address EEx likewise names working register x.
#pragma once

#include <array>
#include <cstdint>

#include "vboard/cpu/cpu.h"

namespace vboard::ez8::detail {

// The first working register RP selects, for every RP: one load per
// working-register operand.
inline constexpr std::array<uint16_t, 256> working_base = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned rp = 0; rp < 256; ++rp) t[rp] = uint16_t((rp & 0x0F) << 8 | (rp & 0xF0));
  return t;
}();

[[gnu::always_inline]] inline uint16_t working(const Cpu& cpu, unsigned r) {
  return uint16_t(working_base[cpu.regs[reg_rp]] | (r & 0x0F));
}
[[gnu::always_inline]] inline uint16_t page_address(const Cpu& cpu, unsigned r8) {
  return uint16_t((cpu.regs[reg_rp] & 0x0F) << 8 | (r8 & 0xFF));
}
[[gnu::always_inline]] inline uint16_t register8(const Cpu& cpu, unsigned r8) {
  return (r8 & 0xF0) == 0xE0 ? working(cpu, r8) : page_address(cpu, r8);
}
[[gnu::always_inline]] inline uint16_t register12(const Cpu& cpu, unsigned a) {
  return (a & 0xFF0) == 0xEE0 ? working(cpu, a) : uint16_t(a & 0xFFF);
}

// Plain registers (RAM, the interrupt controller, FLAGS to SPL, whatever
// nothing models) are read straight from cpu.regs; the others with one
// call through the I/O table.
//
// Every access path comes in two instantiations. observed = false is the
// plain run loop's: the constant compare with F00h and nothing else, valid
// only while no trace listens. observed = true is for whatever may run while
// a trace listens (the observed loop, single steps, the debugger's frames):
// it compares with cpu.read_floor and cpu.io_floor, which listen_accesses
// sets to 0 so that plain registers take the slow path and are noted.
uint8_t listened_read(Cpu& cpu, uint16_t a);  // registers.cpp
[[gnu::always_inline]] inline void note_access(Cpu& cpu, uint16_t a, uint8_t v, bool write) {
  if (cpu.access_count < int(cpu.accesses.size()))
    cpu.accesses[size_t(cpu.access_count++)] = {uint32_t(uint16_t(a << 8 | a >> 8) | (write ? 0x10 : 0x20) | v << 16)};
}
template <bool observed>
[[gnu::always_inline]] inline uint8_t read(Cpu& cpu, uint16_t a) {
  if (a >= (observed ? cpu.read_floor : 0xF00)) {
    if (observed && cpu.read_floor == 0) [[unlikely]] return listened_read(cpu, a);
    if (uint8_t e = cpu.io.entry[a & 0xFF]) {
      const IoRange& r = cpu.io.ranges[e - 1];
      return r.read(r.context, a);
    }
  }
  return cpu.regs[a];
}
template <bool observed>
[[gnu::always_inline]] inline void write(Cpu& cpu, uint16_t a, uint8_t v) {
  if (a < (observed ? cpu.io_floor : 0xF00)) {
    cpu.regs[a] = v;
  } else if (observed && a < 0xF00) {  // listened
    cpu.regs[a] = v;
    note_access(cpu, a, v, true);
  } else {
    write_register(cpu, a, v);
  }
}
// A register pair: high byte at the even address, low byte after it (see
// choices.md for odd addresses).
template <bool observed>
[[gnu::always_inline]] inline uint16_t read_word(Cpu& cpu, uint16_t a) {
  return uint16_t(read<observed>(cpu, a) << 8 | read<observed>(cpu, uint16_t((a + 1) & 0xFFF)));
}
template <bool observed>
[[gnu::always_inline]] inline void write_word(Cpu& cpu, uint16_t a, uint16_t v) {
  write<observed>(cpu, a, uint8_t(v >> 8));
  write<observed>(cpu, uint16_t((a + 1) & 0xFFF), uint8_t(v));
}

[[gnu::always_inline]] inline uint8_t& flags(Cpu& cpu) { return cpu.regs[reg_flags]; }

// The stack pointer: SPH:SPL as one 16-bit value whose low 12 bits address
// the register file.
[[gnu::always_inline]] inline uint16_t sp(const Cpu& cpu) { return uint16_t(cpu.regs[reg_sph] << 8 | cpu.regs[reg_spl]); }
[[gnu::always_inline]] inline void set_sp(Cpu& cpu, uint16_t v) {
  cpu.regs[reg_sph] = uint8_t(v >> 8);
  cpu.regs[reg_spl] = uint8_t(v);
}
template <bool observed>
[[gnu::always_inline]] inline void push(Cpu& cpu, uint8_t v) {
  uint16_t s = uint16_t(sp(cpu) - 1);
  set_sp(cpu, s);
  write<observed>(cpu, s & 0xFFF, v);
}
template <bool observed>
[[gnu::always_inline]] inline uint8_t pop(Cpu& cpu) {
  uint16_t s = sp(cpu);
  uint8_t v = read<observed>(cpu, s & 0xFFF);
  set_sp(cpu, uint16_t(s + 1));
  return v;
}
// Pushes low byte first, so the high byte ends at the lower address.
template <bool observed>
[[gnu::always_inline]] inline void push_word(Cpu& cpu, uint16_t v) {
  push<observed>(cpu, uint8_t(v));
  push<observed>(cpu, uint8_t(v >> 8));
}
template <bool observed>
[[gnu::always_inline]] inline uint16_t pop_word(Cpu& cpu) {
  uint8_t high = pop<observed>(cpu);
  return uint16_t(high << 8 | pop<observed>(cpu));
}

[[gnu::always_inline]] inline uint8_t read_program(const Cpu& cpu, uint16_t a) {
  if (cpu.program_read) return cpu.program_read(cpu.program_context, a);
  return cpu.program ? cpu.program[a] : 0xFF;
}
[[gnu::always_inline]] inline uint16_t program_word(const Cpu& cpu, uint16_t a) {
  return uint16_t(read_program(cpu, a) << 8 | read_program(cpu, uint16_t(a + 1)));
}

// Interrupt entry, TRAP and the illegal-instruction trap: PC and FLAGS on
// the stack, interrupts off, PC from the vector (interrupts.cpp).
void enter_vector(Cpu& cpu, uint16_t vector);
// Recomputes cpu.interrupt_ready after a change to the controller's state.
void update_interrupts(Cpu& cpu);
// At an instruction boundary while cpu.interrupt_ready: wakes HALT, takes
// the chosen request if IRQE and ATM allow; the cycles spent, 0 if none.
int take_interrupt(Cpu& cpu);
// The time of an interrupt entry (as TRAP: push three bytes, fetch the
// vector); see choices.md.
inline constexpr int interrupt_entry_cycles = 6;

}  // namespace vboard::ez8::detail
