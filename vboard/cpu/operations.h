// The operations of the decode table: perform<mode, op> runs one
// instruction whose operand bytes start at b, with PC already past it.
// Flags come from the shared helpers in alu.h. Internal to the CPU library.
#pragma once

#include <cstdint>

#include "vboard/cpu/alu.h"
#include "vboard/cpu/machine.h"
#include "vboard/cpu/opcode_map.h"
#include "vboard/cpu/operands.h"

namespace vboard::ez8::detail {

inline constexpr int atomic_instructions = 3;  // ATM shields the next three

// A transfer of control: the fetch unit starts over at the target.
[[gnu::always_inline]] inline void jump_to(Cpu& cpu, uint16_t target) {
  cpu.pc = target;
  cpu.prefetched = 0;
}
[[gnu::always_inline]] inline void relative_jump(Cpu& cpu, uint8_t x) { jump_to(cpu, uint16_t(cpu.pc + int8_t(x))); }

// Two operands: the arithmetic and logic group and LD/LDX. The flags are
// stored before the result, so an instruction whose destination is FLAGS
// leaves its result there.
template <bool observed, Op op>
[[gnu::always_inline]] inline void binary(Cpu& cpu, Operands o) {
  uint8_t& f = flags(cpu);
  if constexpr (op == Op::ld) {
    write<observed>(cpu, o.dst, o.src);
  } else if constexpr (op == Op::cp) {
    f = alu_compare(f, read<observed>(cpu, o.dst), o.src);
  } else if constexpr (op == Op::cpc) {
    f = alu_compare_carry(f, read<observed>(cpu, o.dst), o.src);
  } else if constexpr (op == Op::tm) {
    f = alu_logic(f, uint8_t(read<observed>(cpu, o.dst) & o.src));
  } else if constexpr (op == Op::tcm) {
    f = alu_logic(f, uint8_t(~read<observed>(cpu, o.dst) & o.src));
  } else {
    uint8_t d = read<observed>(cpu, o.dst);
    AluResult r{};
    if constexpr (op == Op::add) r = alu_add(f, d, o.src, false);
    if constexpr (op == Op::adc) r = alu_add(f, d, o.src, f & flag_c);
    if constexpr (op == Op::sub) r = alu_sub(f, d, o.src, false);
    if constexpr (op == Op::sbc) r = alu_sub(f, d, o.src, f & flag_c);
    if constexpr (op == Op::and_) r = {uint8_t(d & o.src), 0};
    if constexpr (op == Op::or_) r = {uint8_t(d | o.src), 0};
    if constexpr (op == Op::xor_) r = {uint8_t(d ^ o.src), 0};
    if constexpr (op == Op::and_ || op == Op::or_ || op == Op::xor_) r.flags = alu_logic(f, r.value);
    f = r.flags;
    write<observed>(cpu, o.dst, r.value);
  }
}

// One register (or pair) at address a.
template <bool observed, Op op>
[[gnu::always_inline]] inline void single(Cpu& cpu, uint16_t a) {
  uint8_t& f = flags(cpu);
  if constexpr (op == Op::push || op == Op::pushx) {
    push<observed>(cpu, read<observed>(cpu, a));
  } else if constexpr (op == Op::pop || op == Op::popx) {
    write<observed>(cpu, a, pop<observed>(cpu));
  } else if constexpr (op == Op::clr) {
    write<observed>(cpu, a, 0);
  } else if constexpr (op == Op::incw || op == Op::decw) {
    WordResult r = alu_word_step(f, read_word<observed>(cpu, a), op == Op::incw ? 1 : -1);
    f = r.flags;
    write_word<observed>(cpu, a, r.value);
  } else if constexpr (op == Op::mult) {
    uint16_t v = read_word<observed>(cpu, a);
    write_word<observed>(cpu, a, uint16_t((v >> 8) * (v & 0xFF)));
  } else if constexpr (op == Op::jp_indirect) {
    jump_to(cpu, read_word<observed>(cpu, a));
  } else if constexpr (op == Op::call_indirect) {
    uint16_t target = read_word<observed>(cpu, a);
    push_word<observed>(cpu, cpu.pc);
    jump_to(cpu, target);
  } else {
    uint8_t v = read<observed>(cpu, a);
    AluResult r{};
    if constexpr (op == Op::inc) r = alu_inc(f, v);
    if constexpr (op == Op::dec) r = alu_dec(f, v);
    if constexpr (op == Op::da) r = alu_decimal_adjust(f, v);
    if constexpr (op == Op::rl) r = alu_shift(f, v, Shift::rl);
    if constexpr (op == Op::rlc) r = alu_shift(f, v, Shift::rlc);
    if constexpr (op == Op::rr) r = alu_shift(f, v, Shift::rr);
    if constexpr (op == Op::rrc) r = alu_shift(f, v, Shift::rrc);
    if constexpr (op == Op::sra) r = alu_shift(f, v, Shift::sra);
    if constexpr (op == Op::srl) r = alu_shift(f, v, Shift::srl);
    if constexpr (op == Op::com) r = {uint8_t(~v), alu_logic(f, uint8_t(~v))};
    if constexpr (op == Op::swap) r = {uint8_t(v << 4 | v >> 4), 0};
    if constexpr (op == Op::bswap) r = {bit_reverse(v), 0};
    if constexpr (op == Op::swap) r.flags = alu_swap(f, r.value);
    if constexpr (op == Op::bswap) r.flags = alu_logic(f, r.value);
    f = r.flags;
    write<observed>(cpu, a, r.value);
  }
}

// LDE/LDEI/LDC/LDCI: {a, b} hold a (working) register and a working pair.
// This part has no data memory: LDE reads FFh and its writes are dropped.
template <bool observed, Op op>
[[gnu::always_inline]] inline void memory_load(Cpu& cpu, unsigned a, unsigned b) {
  constexpr bool store = op == Op::lde_store || op == Op::ldei_store || op == Op::ldc_store ||
                         op == Op::ldci_store;
  constexpr bool through_register = op == Op::ldei_load || op == Op::ldei_store ||
                                     op == Op::ldci_load || op == Op::ldci_store ||
                                     op == Op::ldc_indirect;
  constexpr bool program = op == Op::ldc_load || op == Op::ldci_load || op == Op::ldc_indirect ||
                           op == Op::ldc_store || op == Op::ldci_store;
  constexpr bool increment = through_register && op != Op::ldc_indirect;
  // Named once, at decode: a load into RP through the pointer does not move
  // the counter the increment below reaches.
  const uint16_t counter = working(cpu, a);
  uint16_t reg = through_register ? through<observed>(cpu, counter) : counter;
  uint16_t pair = working(cpu, b);
  uint16_t memory = read_word<observed>(cpu, pair);
  if constexpr (store) {
    if (program && cpu.program_write) cpu.program_write(cpu.program_context, memory, read<observed>(cpu, reg));
  } else {
    write<observed>(cpu, reg, program ? read_program(cpu, memory) : uint8_t(0xFF));
  }
  if constexpr (increment) {
    write<observed>(cpu, counter, uint8_t(read<observed>(cpu, counter) + 1));
    write_word<observed>(cpu, pair, uint16_t(memory + 1));
  }
}

// {a, b}: LDE/LDC and their increments, BIT {p, bit, r}.
template <bool observed, Op op>
[[gnu::always_inline]] inline void nibble_operation(Cpu& cpu, unsigned a, unsigned b) {
  if constexpr (op == Op::bit) {
    uint16_t reg = working(cpu, b);
    uint8_t mask = uint8_t(1 << (a & 7));
    uint8_t v = (a & 8) ? uint8_t(read<observed>(cpu, reg) | mask) : uint8_t(read<observed>(cpu, reg) & ~mask);
    flags(cpu) = alu_logic(flags(cpu), v);
    write<observed>(cpu, reg, v);
  } else {
    memory_load<observed, op>(cpu, a, b);
  }
}

// {a, b} X: LEA, and BTJ {p, bit, r} X.
template <bool observed, Op op>
[[gnu::always_inline]] inline void nibble_x_operation(Cpu& cpu, uint8_t ab, uint8_t x) {
  unsigned a = high(ab), b = low(ab);
  if constexpr (op == Op::lea) write<observed>(cpu, working(cpu, a), uint8_t(read<observed>(cpu, working(cpu, b)) + x));
  if constexpr (op == Op::lea_word) {
    write_word<observed>(cpu, working(cpu, a), uint16_t(read_word<observed>(cpu, working(cpu, b)) + int8_t(x)));
  }
  if constexpr (op == Op::btj || op == Op::btj_indirect) {
    uint16_t reg = working(cpu, b);
    uint8_t v = read<observed>(cpu, op == Op::btj ? reg : through<observed>(cpu, reg));
    if (((v >> (a & 7)) & 1) == (a >> 3)) relative_jump(cpu, x);
  }
}

// Operations whose operands the decode table leaves to them.
template <bool observed, Mode m, Op op>
[[gnu::always_inline]] inline StepEvent special(Cpu& cpu, const uint8_t* b, uint8_t opcode) {
  uint8_t& f = flags(cpu);
  unsigned r = opcode >> 4;
  if constexpr (op == Op::nop) return StepEvent::none;
  if constexpr (op == Op::srp) cpu.regs[reg_rp] = b[0];
  if constexpr (op == Op::push) push<observed>(cpu, b[0]);
  if constexpr (op == Op::trap) enter_vector(cpu, uint16_t(b[0] * 2));
  if constexpr (op == Op::djnz) {
    uint16_t a = working(cpu, r);
    uint8_t v = uint8_t(read<observed>(cpu, a) - 1);
    write<observed>(cpu, a, v);
    if (v != 0) relative_jump(cpu, b[0]);
  }
  if constexpr (op == Op::jr) {
    if (condition(r, f)) relative_jump(cpu, b[0]);
  }
  if constexpr (op == Op::ld) write<observed>(cpu, working(cpu, r), b[0]);
  if constexpr (op == Op::inc) {
    AluResult x = alu_inc(f, read<observed>(cpu, working(cpu, r)));
    f = x.flags;
    write<observed>(cpu, working(cpu, r), x.value);
  }
  if constexpr (op == Op::jp) {
    if (condition(r, f)) jump_to(cpu, uint16_t(b[0] << 8 | b[1]));
  }
  if constexpr (op == Op::call) {
    push_word<observed>(cpu, cpu.pc);
    jump_to(cpu, uint16_t(b[0] << 8 | b[1]));
  }
  if constexpr (op == Op::ret) jump_to(cpu, pop_word<observed>(cpu));
  if constexpr (op == Op::iret) {
    f = pop<observed>(cpu);
    jump_to(cpu, pop_word<observed>(cpu));
    cpu.regs[reg_irqctl] |= irqctl_irqe;
  }
  if constexpr (op == Op::atm) cpu.atomic_hold = atomic_instructions;
  if constexpr (op == Op::di) cpu.regs[reg_irqctl] &= uint8_t(~irqctl_irqe);
  if constexpr (op == Op::ei) cpu.regs[reg_irqctl] |= irqctl_irqe;
  if constexpr (op == Op::rcf) f &= uint8_t(~flag_c);
  if constexpr (op == Op::scf) f |= flag_c;
  if constexpr (op == Op::ccf) f ^= flag_c;
  if constexpr (op == Op::wdt) return StepEvent::watchdog;
  if constexpr (op == Op::halt) {
    cpu.state = RunState::halted;
    return StepEvent::halt;
  }
  if constexpr (op == Op::stop) {
    cpu.state = RunState::stopped;
    return StepEvent::stop;
  }
  if constexpr (m == Mode::nibbles) nibble_operation<observed, op>(cpu, high(b[0]), low(b[0]));
  if constexpr (m == Mode::nibbles_X) nibble_x_operation<observed, op>(cpu, b[0], b[1]);
  return StepEvent::none;
}

template <bool observed, Mode m, Op op>
[[gnu::always_inline]] inline StepEvent perform(Cpu& cpu, const uint8_t* b, uint8_t opcode) {
  if constexpr (op == Op::ldwx) {
    uint16_t src = register12(cpu, unsigned(b[0]) << 4 | high(b[1]));
    write_word<observed>(cpu, register12(cpu, address12(b[1], b[2])), read_word<observed>(cpu, src));
  } else if constexpr (is_binary(m)) {
    binary<observed, op>(cpu, binary_operands<observed, m>(cpu, b));
  } else if constexpr (is_single(m)) {
    single<observed, op>(cpu, single_address<observed, m>(cpu, b));
  } else {
    return special<observed, m, op>(cpu, b, opcode);
  }
  return StepEvent::none;
}

}  // namespace vboard::ez8::detail
