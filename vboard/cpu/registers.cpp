// Register access through the io map, the interrupt controller's registers
// and the CPU's own control registers, and reset.
#include <algorithm>

#include "vboard/cpu/machine.h"

namespace vboard::ez8 {
namespace {

bool interrupt_register(uint16_t a) { return (a & 0xFF0) == 0xFC0; }
bool cpu_register(uint16_t a) { return a >= reg_flags; }

const IoRange* route(const Cpu& cpu, uint16_t a) {
  uint8_t e = cpu.io.entry[a & 0xFF];
  return e ? &cpu.io.ranges[e - 1] : nullptr;
}

}  // namespace

uint8_t read_register(Cpu& cpu, uint16_t address) { return detail::read<true>(cpu, address & 0xFFF); }

uint8_t peek_register(const Cpu& cpu, uint16_t address) {
  uint16_t a = address & 0xFFF;
  const IoRange* r = a < 0xF00 ? nullptr : route(cpu, a);
  if (!r) return cpu.regs[a];
  return r->peek ? r->peek(r->context, a) : 0x00;
}

// A routed register (a port's, a timer's) first: the table never routes the
// CPU's and the interrupt controller's own.
void write_register(Cpu& cpu, uint16_t address, uint8_t value) {
  uint16_t a = address & 0xFFF;
  if (cpu.io_floor == 0) [[unlikely]] detail::note_access(cpu, a, value, true);
  if (const IoRange* r = a < 0xF00 ? nullptr : route(cpu, a)) {
    if (!r->ends_run) return r->write(r->context, a, value);
    r->write(r->context, a, value);
    end_run(cpu);
  } else if (a < 0xF00 || cpu_register(a)) {
    cpu.regs[a] = value;
  } else if (interrupt_register(a)) {
    // IRQCTL keeps only IRQE; the request registers take what is written
    // (a 0 clears a request, a 1 raises one from software).
    cpu.regs[a] = a == reg_irqctl ? uint8_t(value & irqctl_irqe) : value;
    detail::update_interrupts(cpu);
  } else {
    cpu.regs[a] = value;
  }
}

namespace detail {

// The read of a listened register: the value as the fast path gives it,
// then told to the listener.
uint8_t listened_read(Cpu& cpu, uint16_t a) {
  uint8_t v = cpu.regs[a];
  if (a >= 0xF00) {
    if (const IoRange* r = route(cpu, a)) v = r->read(r->context, a);
  }
  note_access(cpu, a, v, false);
  return v;
}

}  // namespace detail

void listen_accesses(Cpu& cpu, bool on, bool reads, void (*on_instruction)(void*, uint16_t, uint64_t, bool),
                     void* context) {
  cpu.io_floor = on ? 0 : 0xF00;
  cpu.read_floor = on && reads ? 0 : 0xF00;
  cpu.access_count = 0;
  cpu.on_instruction = on_instruction;
  cpu.access_context = context;
  cpu.frame_ring = nullptr;  // the listener sets it when it only records
}

namespace {

// At most 255 ranges: the table holds 1 + their index in a byte.
void enter_io(Cpu& cpu, const IoRange& range, bool over) {
  cpu.io.ranges.push_back(range);
  auto index = uint8_t(cpu.io.ranges.size());
  for (unsigned a = std::max<unsigned>(range.first, 0xF00); a <= range.last && a <= 0xFFF; ++a) {
    bool own = interrupt_register(uint16_t(a)) || cpu_register(uint16_t(a));  // never routed
    if (!own && (over || cpu.io.entry[a & 0xFF] == 0)) cpu.io.entry[a & 0xFF] = index;
  }
}

}  // namespace

void map_io(Cpu& cpu, const IoRange& range) { enter_io(cpu, range, false); }
void route_io(Cpu& cpu, const IoRange& range) { enter_io(cpu, range, true); }

// Z8 Encore! 64K Series Product Specification, "Reset and Stop Mode
// Recovery" and "Register File Address Map": the CPU control registers and
// the interrupt controller come up 00h; register RAM keeps its contents.
// The user flags F2 and F1 are unaffected by any reset (eZ8 CPU, "Flags
// Register": undefined at power-up, which a new Cpu gives as 0).
void reset(Cpu& cpu) {
  for (uint16_t a = 0xFC0; a <= 0xFCF; ++a) cpu.regs[a] = 0;
  cpu.regs[reg_flags] &= flag_f2 | flag_f1;
  cpu.regs[reg_rp] = 0;
  cpu.regs[reg_sph] = 0;
  cpu.regs[reg_spl] = 0;
  cpu.pc = cpu.program ? uint16_t(cpu.program[vector_reset] << 8 | cpu.program[vector_reset + 1])
                       : 0;
  cpu.state = RunState::running;
  cpu.atomic_hold = 0;
  cpu.prefetched = 0;
  detail::update_interrupts(cpu);
}

}  // namespace vboard::ez8
