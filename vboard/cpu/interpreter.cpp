// The interpreter: one handler per row of the decode tables, instantiated
// from the row at compile time, so a step is one indirect call through a
// 256-entry table (two for the 1Fh page) with the operand decoding and the
// operation flattened into it: one call per instruction. No allocation and
// no io-map lookup below register F00h.
//
// Time (eZ8 CPU User Manual, "Instruction Cycle Time"): the fetch unit reads
// one byte a cycle while the previous instruction executes; when the next
// instruction has more bytes than that instruction took cycles, the
// difference is added as delay cycles. After a jump the fetch starts over.
#include <algorithm>
#include <utility>

#include "vboard/cpu/frames.h"
#include "vboard/cpu/operations.h"

namespace vboard::ez8 {
namespace detail {

using Handler = StepResult (*)(Cpu&, const uint8_t* code);

// The handlers of both pages for one instantiation of the access paths
// (machine.h): observed = false only for the plain run loop's 1Fh page.
template <bool observed>
struct Handlers {
  static const std::array<Handler, 256> first;
  static const std::array<Handler, 256> second;
};

template <int page>
constexpr const std::array<Row, 256>& map() {
  if constexpr (page == 0) return first_page;
  else return second_page;
}

// One instruction of the decode table's row; always inlined, into its own
// handler and into run()'s dispatch below.
template <bool observed, int page, int opcode>
[[gnu::always_inline]] inline StepResult perform_row(Cpu& cpu, const uint8_t* code) {
  constexpr Row row = map<page>()[opcode];
  if constexpr (row.op == Op::prefix) {
    return Handlers<observed>::second[code[1]](cpu, code);
  } else if constexpr (row.op == Op::brk) {
    return {0, StepEvent::breakpoint};
  } else {
    int delay = row.length > cpu.prefetched ? row.length - cpu.prefetched : 0;
    cpu.prefetched = row.cycles;  // a jump sets it to 0
    StepEvent event = StepEvent::none;
    if constexpr (row.op == Op::undefined) {
      cpu.illegal_at = cpu.pc;
      enter_vector(cpu, vector_illegal);
      event = StepEvent::undefined_opcode;
    } else {
      cpu.pc = uint16_t(cpu.pc + row.length);
      event = perform<observed, row.mode, row.op>(cpu, code + (page == 0 ? 1 : 2), uint8_t(opcode));
    }
    return {delay + row.cycles, event};
  }
}

template <bool observed, int page, int opcode>
[[gnu::flatten]] StepResult handle(Cpu& cpu, const uint8_t* code) {
  return perform_row<observed, page, opcode>(cpu, code);
}

template <bool observed, int page, size_t... opcode>
constexpr std::array<Handler, 256> make_handlers(std::index_sequence<opcode...>) {
  return {&handle<observed, page, int(opcode)>...};
}

template <bool observed>
const std::array<Handler, 256> Handlers<observed>::first = make_handlers<observed, 0>(std::make_index_sequence<256>());
template <bool observed>
const std::array<Handler, 256> Handlers<observed>::second = make_handlers<observed, 1>(std::make_index_sequence<256>());

// Single steps and the debugger's frames take the listening paths: right
// whether a trace listens or not, and not the hot path.
const std::array<Handler, 256>& first_handlers = Handlers<true>::first;

constexpr int longest = 5;

// After an instruction or interrupt entry of a listened CPU: while the trace
// only records, its frames go straight into the ring (no call); otherwise
// the listener is told (it matches events, and may end the run).
[[gnu::always_inline]] inline void observe(Cpu& cpu, uint16_t at, uint64_t began, bool interrupt) {
  if (cpu.frame_ring) {
    write_frames(*cpu.frame_ring, cpu, at, interrupt, true);
    cpu.access_count = 0;
  } else {
    cpu.on_instruction(cpu.access_context, at, began, interrupt);
  }
}

// The bytes at PC; near the top of program memory they wrap to 0000h.
inline const uint8_t* fetch(const Cpu& cpu, std::array<uint8_t, longest>& spill) {
  static const std::array<uint8_t, longest> erased = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (!cpu.program) return erased.data();
  if (cpu.pc <= 0x10000 - longest) return cpu.program + cpu.pc;
  for (int i = 0; i < longest; ++i) spill[i] = cpu.program[uint16_t(cpu.pc + i)];
  return spill.data();
}

// The run's inner loop: instructions while nothing but instructions can
// happen (see run). Every first-page row is inlined here behind its own
// label, and each ends by fetching and jumping to the next one (a GNU C++
// computed goto): no call per instruction, and one indirect jump per row,
// which the host predicts from the row it leaves. The time is kept in a
// local and stored once per instruction, where a peripheral reads it.
// Needs cpu.program. The observed variant (an emulator's trace) writes the
// frames or tells cpu.on_instruction after every instruction (observe); the
// plain one is unchanged.
template <bool observed>
[[gnu::flatten]] StepEvent run_plain(Cpu& cpu) {
  static const void* const rows[256] = {
      &&row_0x00, &&row_0x01, &&row_0x02, &&row_0x03, &&row_0x04, &&row_0x05, &&row_0x06, &&row_0x07, &&row_0x08, &&row_0x09, &&row_0x0A, &&row_0x0B, &&row_0x0C, &&row_0x0D, &&row_0x0E, &&row_0x0F,
      &&row_0x10, &&row_0x11, &&row_0x12, &&row_0x13, &&row_0x14, &&row_0x15, &&row_0x16, &&row_0x17, &&row_0x18, &&row_0x19, &&row_0x1A, &&row_0x1B, &&row_0x1C, &&row_0x1D, &&row_0x1E, &&row_0x1F,
      &&row_0x20, &&row_0x21, &&row_0x22, &&row_0x23, &&row_0x24, &&row_0x25, &&row_0x26, &&row_0x27, &&row_0x28, &&row_0x29, &&row_0x2A, &&row_0x2B, &&row_0x2C, &&row_0x2D, &&row_0x2E, &&row_0x2F,
      &&row_0x30, &&row_0x31, &&row_0x32, &&row_0x33, &&row_0x34, &&row_0x35, &&row_0x36, &&row_0x37, &&row_0x38, &&row_0x39, &&row_0x3A, &&row_0x3B, &&row_0x3C, &&row_0x3D, &&row_0x3E, &&row_0x3F,
      &&row_0x40, &&row_0x41, &&row_0x42, &&row_0x43, &&row_0x44, &&row_0x45, &&row_0x46, &&row_0x47, &&row_0x48, &&row_0x49, &&row_0x4A, &&row_0x4B, &&row_0x4C, &&row_0x4D, &&row_0x4E, &&row_0x4F,
      &&row_0x50, &&row_0x51, &&row_0x52, &&row_0x53, &&row_0x54, &&row_0x55, &&row_0x56, &&row_0x57, &&row_0x58, &&row_0x59, &&row_0x5A, &&row_0x5B, &&row_0x5C, &&row_0x5D, &&row_0x5E, &&row_0x5F,
      &&row_0x60, &&row_0x61, &&row_0x62, &&row_0x63, &&row_0x64, &&row_0x65, &&row_0x66, &&row_0x67, &&row_0x68, &&row_0x69, &&row_0x6A, &&row_0x6B, &&row_0x6C, &&row_0x6D, &&row_0x6E, &&row_0x6F,
      &&row_0x70, &&row_0x71, &&row_0x72, &&row_0x73, &&row_0x74, &&row_0x75, &&row_0x76, &&row_0x77, &&row_0x78, &&row_0x79, &&row_0x7A, &&row_0x7B, &&row_0x7C, &&row_0x7D, &&row_0x7E, &&row_0x7F,
      &&row_0x80, &&row_0x81, &&row_0x82, &&row_0x83, &&row_0x84, &&row_0x85, &&row_0x86, &&row_0x87, &&row_0x88, &&row_0x89, &&row_0x8A, &&row_0x8B, &&row_0x8C, &&row_0x8D, &&row_0x8E, &&row_0x8F,
      &&row_0x90, &&row_0x91, &&row_0x92, &&row_0x93, &&row_0x94, &&row_0x95, &&row_0x96, &&row_0x97, &&row_0x98, &&row_0x99, &&row_0x9A, &&row_0x9B, &&row_0x9C, &&row_0x9D, &&row_0x9E, &&row_0x9F,
      &&row_0xA0, &&row_0xA1, &&row_0xA2, &&row_0xA3, &&row_0xA4, &&row_0xA5, &&row_0xA6, &&row_0xA7, &&row_0xA8, &&row_0xA9, &&row_0xAA, &&row_0xAB, &&row_0xAC, &&row_0xAD, &&row_0xAE, &&row_0xAF,
      &&row_0xB0, &&row_0xB1, &&row_0xB2, &&row_0xB3, &&row_0xB4, &&row_0xB5, &&row_0xB6, &&row_0xB7, &&row_0xB8, &&row_0xB9, &&row_0xBA, &&row_0xBB, &&row_0xBC, &&row_0xBD, &&row_0xBE, &&row_0xBF,
      &&row_0xC0, &&row_0xC1, &&row_0xC2, &&row_0xC3, &&row_0xC4, &&row_0xC5, &&row_0xC6, &&row_0xC7, &&row_0xC8, &&row_0xC9, &&row_0xCA, &&row_0xCB, &&row_0xCC, &&row_0xCD, &&row_0xCE, &&row_0xCF,
      &&row_0xD0, &&row_0xD1, &&row_0xD2, &&row_0xD3, &&row_0xD4, &&row_0xD5, &&row_0xD6, &&row_0xD7, &&row_0xD8, &&row_0xD9, &&row_0xDA, &&row_0xDB, &&row_0xDC, &&row_0xDD, &&row_0xDE, &&row_0xDF,
      &&row_0xE0, &&row_0xE1, &&row_0xE2, &&row_0xE3, &&row_0xE4, &&row_0xE5, &&row_0xE6, &&row_0xE7, &&row_0xE8, &&row_0xE9, &&row_0xEA, &&row_0xEB, &&row_0xEC, &&row_0xED, &&row_0xEE, &&row_0xEF,
      &&row_0xF0, &&row_0xF1, &&row_0xF2, &&row_0xF3, &&row_0xF4, &&row_0xF5, &&row_0xF6, &&row_0xF7, &&row_0xF8, &&row_0xF9, &&row_0xFA, &&row_0xFB, &&row_0xFC, &&row_0xFD, &&row_0xFE, &&row_0xFF,
  };
  std::array<uint8_t, longest> spill;
  const uint8_t* const program = cpu.program;
  uint64_t cycles = cpu.cycles;
  const uint8_t* code;
  StepResult r;
  [[maybe_unused]] uint16_t at;

#define VBOARD_FETCH()                                                       \
  code = program + cpu.pc;                                                  \
  if (cpu.pc > 0x10000 - longest) {                                         \
    for (int i = 0; i < longest; ++i) spill[i] = program[uint16_t(cpu.pc + i)]; \
    code = spill.data();                                                    \
  }                                                                         \
  goto* rows[code[0]];
#define VBOARD_ROW(n)                                                               \
  row_##n : at = cpu.pc;                                                            \
  r = perform_row<observed, 0, (n)>(cpu, code);                                               \
  if constexpr (observed) {                                                         \
    if (r.cycles) observe(cpu, at, cycles, false);                                  \
  }                                                                                 \
  cycles += uint64_t(r.cycles);                                                     \
  cpu.cycles = cycles;                                                              \
  if (r.event != StepEvent::none) return r.event;                                   \
  if (cycles >= cpu.run_until || cpu.interrupt_ready || cpu.atomic_hold != 0) return StepEvent::none; \
  VBOARD_FETCH()

  VBOARD_FETCH()
  VBOARD_ROW(0x00) VBOARD_ROW(0x01) VBOARD_ROW(0x02) VBOARD_ROW(0x03) VBOARD_ROW(0x04) VBOARD_ROW(0x05) VBOARD_ROW(0x06) VBOARD_ROW(0x07) VBOARD_ROW(0x08) VBOARD_ROW(0x09) VBOARD_ROW(0x0A) VBOARD_ROW(0x0B) VBOARD_ROW(0x0C) VBOARD_ROW(0x0D) VBOARD_ROW(0x0E) VBOARD_ROW(0x0F)
  VBOARD_ROW(0x10) VBOARD_ROW(0x11) VBOARD_ROW(0x12) VBOARD_ROW(0x13) VBOARD_ROW(0x14) VBOARD_ROW(0x15) VBOARD_ROW(0x16) VBOARD_ROW(0x17) VBOARD_ROW(0x18) VBOARD_ROW(0x19) VBOARD_ROW(0x1A) VBOARD_ROW(0x1B) VBOARD_ROW(0x1C) VBOARD_ROW(0x1D) VBOARD_ROW(0x1E) VBOARD_ROW(0x1F)
  VBOARD_ROW(0x20) VBOARD_ROW(0x21) VBOARD_ROW(0x22) VBOARD_ROW(0x23) VBOARD_ROW(0x24) VBOARD_ROW(0x25) VBOARD_ROW(0x26) VBOARD_ROW(0x27) VBOARD_ROW(0x28) VBOARD_ROW(0x29) VBOARD_ROW(0x2A) VBOARD_ROW(0x2B) VBOARD_ROW(0x2C) VBOARD_ROW(0x2D) VBOARD_ROW(0x2E) VBOARD_ROW(0x2F)
  VBOARD_ROW(0x30) VBOARD_ROW(0x31) VBOARD_ROW(0x32) VBOARD_ROW(0x33) VBOARD_ROW(0x34) VBOARD_ROW(0x35) VBOARD_ROW(0x36) VBOARD_ROW(0x37) VBOARD_ROW(0x38) VBOARD_ROW(0x39) VBOARD_ROW(0x3A) VBOARD_ROW(0x3B) VBOARD_ROW(0x3C) VBOARD_ROW(0x3D) VBOARD_ROW(0x3E) VBOARD_ROW(0x3F)
  VBOARD_ROW(0x40) VBOARD_ROW(0x41) VBOARD_ROW(0x42) VBOARD_ROW(0x43) VBOARD_ROW(0x44) VBOARD_ROW(0x45) VBOARD_ROW(0x46) VBOARD_ROW(0x47) VBOARD_ROW(0x48) VBOARD_ROW(0x49) VBOARD_ROW(0x4A) VBOARD_ROW(0x4B) VBOARD_ROW(0x4C) VBOARD_ROW(0x4D) VBOARD_ROW(0x4E) VBOARD_ROW(0x4F)
  VBOARD_ROW(0x50) VBOARD_ROW(0x51) VBOARD_ROW(0x52) VBOARD_ROW(0x53) VBOARD_ROW(0x54) VBOARD_ROW(0x55) VBOARD_ROW(0x56) VBOARD_ROW(0x57) VBOARD_ROW(0x58) VBOARD_ROW(0x59) VBOARD_ROW(0x5A) VBOARD_ROW(0x5B) VBOARD_ROW(0x5C) VBOARD_ROW(0x5D) VBOARD_ROW(0x5E) VBOARD_ROW(0x5F)
  VBOARD_ROW(0x60) VBOARD_ROW(0x61) VBOARD_ROW(0x62) VBOARD_ROW(0x63) VBOARD_ROW(0x64) VBOARD_ROW(0x65) VBOARD_ROW(0x66) VBOARD_ROW(0x67) VBOARD_ROW(0x68) VBOARD_ROW(0x69) VBOARD_ROW(0x6A) VBOARD_ROW(0x6B) VBOARD_ROW(0x6C) VBOARD_ROW(0x6D) VBOARD_ROW(0x6E) VBOARD_ROW(0x6F)
  VBOARD_ROW(0x70) VBOARD_ROW(0x71) VBOARD_ROW(0x72) VBOARD_ROW(0x73) VBOARD_ROW(0x74) VBOARD_ROW(0x75) VBOARD_ROW(0x76) VBOARD_ROW(0x77) VBOARD_ROW(0x78) VBOARD_ROW(0x79) VBOARD_ROW(0x7A) VBOARD_ROW(0x7B) VBOARD_ROW(0x7C) VBOARD_ROW(0x7D) VBOARD_ROW(0x7E) VBOARD_ROW(0x7F)
  VBOARD_ROW(0x80) VBOARD_ROW(0x81) VBOARD_ROW(0x82) VBOARD_ROW(0x83) VBOARD_ROW(0x84) VBOARD_ROW(0x85) VBOARD_ROW(0x86) VBOARD_ROW(0x87) VBOARD_ROW(0x88) VBOARD_ROW(0x89) VBOARD_ROW(0x8A) VBOARD_ROW(0x8B) VBOARD_ROW(0x8C) VBOARD_ROW(0x8D) VBOARD_ROW(0x8E) VBOARD_ROW(0x8F)
  VBOARD_ROW(0x90) VBOARD_ROW(0x91) VBOARD_ROW(0x92) VBOARD_ROW(0x93) VBOARD_ROW(0x94) VBOARD_ROW(0x95) VBOARD_ROW(0x96) VBOARD_ROW(0x97) VBOARD_ROW(0x98) VBOARD_ROW(0x99) VBOARD_ROW(0x9A) VBOARD_ROW(0x9B) VBOARD_ROW(0x9C) VBOARD_ROW(0x9D) VBOARD_ROW(0x9E) VBOARD_ROW(0x9F)
  VBOARD_ROW(0xA0) VBOARD_ROW(0xA1) VBOARD_ROW(0xA2) VBOARD_ROW(0xA3) VBOARD_ROW(0xA4) VBOARD_ROW(0xA5) VBOARD_ROW(0xA6) VBOARD_ROW(0xA7) VBOARD_ROW(0xA8) VBOARD_ROW(0xA9) VBOARD_ROW(0xAA) VBOARD_ROW(0xAB) VBOARD_ROW(0xAC) VBOARD_ROW(0xAD) VBOARD_ROW(0xAE) VBOARD_ROW(0xAF)
  VBOARD_ROW(0xB0) VBOARD_ROW(0xB1) VBOARD_ROW(0xB2) VBOARD_ROW(0xB3) VBOARD_ROW(0xB4) VBOARD_ROW(0xB5) VBOARD_ROW(0xB6) VBOARD_ROW(0xB7) VBOARD_ROW(0xB8) VBOARD_ROW(0xB9) VBOARD_ROW(0xBA) VBOARD_ROW(0xBB) VBOARD_ROW(0xBC) VBOARD_ROW(0xBD) VBOARD_ROW(0xBE) VBOARD_ROW(0xBF)
  VBOARD_ROW(0xC0) VBOARD_ROW(0xC1) VBOARD_ROW(0xC2) VBOARD_ROW(0xC3) VBOARD_ROW(0xC4) VBOARD_ROW(0xC5) VBOARD_ROW(0xC6) VBOARD_ROW(0xC7) VBOARD_ROW(0xC8) VBOARD_ROW(0xC9) VBOARD_ROW(0xCA) VBOARD_ROW(0xCB) VBOARD_ROW(0xCC) VBOARD_ROW(0xCD) VBOARD_ROW(0xCE) VBOARD_ROW(0xCF)
  VBOARD_ROW(0xD0) VBOARD_ROW(0xD1) VBOARD_ROW(0xD2) VBOARD_ROW(0xD3) VBOARD_ROW(0xD4) VBOARD_ROW(0xD5) VBOARD_ROW(0xD6) VBOARD_ROW(0xD7) VBOARD_ROW(0xD8) VBOARD_ROW(0xD9) VBOARD_ROW(0xDA) VBOARD_ROW(0xDB) VBOARD_ROW(0xDC) VBOARD_ROW(0xDD) VBOARD_ROW(0xDE) VBOARD_ROW(0xDF)
  VBOARD_ROW(0xE0) VBOARD_ROW(0xE1) VBOARD_ROW(0xE2) VBOARD_ROW(0xE3) VBOARD_ROW(0xE4) VBOARD_ROW(0xE5) VBOARD_ROW(0xE6) VBOARD_ROW(0xE7) VBOARD_ROW(0xE8) VBOARD_ROW(0xE9) VBOARD_ROW(0xEA) VBOARD_ROW(0xEB) VBOARD_ROW(0xEC) VBOARD_ROW(0xED) VBOARD_ROW(0xEE) VBOARD_ROW(0xEF)
  VBOARD_ROW(0xF0) VBOARD_ROW(0xF1) VBOARD_ROW(0xF2) VBOARD_ROW(0xF3) VBOARD_ROW(0xF4) VBOARD_ROW(0xF5) VBOARD_ROW(0xF6) VBOARD_ROW(0xF7) VBOARD_ROW(0xF8) VBOARD_ROW(0xF9) VBOARD_ROW(0xFA) VBOARD_ROW(0xFB) VBOARD_ROW(0xFC) VBOARD_ROW(0xFD) VBOARD_ROW(0xFE) VBOARD_ROW(0xFF)

#undef VBOARD_ROW
#undef VBOARD_FETCH
}

inline StepResult step_once(Cpu& cpu) {
  if (cpu.state == RunState::stopped) return {0, StepEvent::stop};
  const uint16_t at = cpu.pc;
  const uint64_t began = cpu.cycles;
  if (cpu.interrupt_ready) {
    int c = take_interrupt(cpu);
    if (c > 0) {
      if (cpu.on_instruction) observe(cpu, cpu.entered_vector, began, true);
      cpu.cycles += uint64_t(c);
      return {c, StepEvent::none};
    }
  }
  if (cpu.state == RunState::halted) return {0, StepEvent::halt};
  if (cpu.atomic_hold > 0) --cpu.atomic_hold;
  std::array<uint8_t, longest> spill;
  const uint8_t* code = fetch(cpu, spill);
  StepResult r = first_handlers[code[0]](cpu, code);
  if (cpu.on_instruction && r.cycles) observe(cpu, at, began, false);
  cpu.cycles += uint64_t(r.cycles);
  return r;
}

}  // namespace detail

StepResult step(Cpu& cpu) { return detail::step_once(cpu); }

void skip_breakpoint(Cpu& cpu) {
  int delay = cpu.prefetched >= 1 ? 0 : 1;
  cpu.pc = uint16_t(cpu.pc + 1);
  cpu.cycles += uint64_t(delay + 1);
  cpu.prefetched = 1;
}

namespace {

// Nothing but instructions can happen next: no request to take, no ATM
// shield to count down, no PC breakpoint to watch, the CPU running.
bool plain(const Cpu& cpu) {
  return !cpu.interrupt_ready && cpu.atomic_hold == 0 && cpu.break_at < 0 &&
         cpu.state == RunState::running;
}

}  // namespace

// The inner loop runs instructions only while plain() holds. Whatever can
// end that happens inside an instruction and shows in the state the loop
// tests (a request raised by a register write, ATM) or comes back as the
// step's event (HALT, STOP, a trap), so the loop does not re-check the rest.
template <bool observed>
StepResult run_with(Cpu& cpu, uint64_t until) {
  constexpr uint64_t slice_limit = uint64_t(1) << 30;  // keeps the total an int
  cpu.run_until = std::min(until, cpu.cycles + slice_limit);
  const uint64_t start = cpu.cycles;
  auto spent = [&] { return int(cpu.cycles - start); };
  while (cpu.cycles < cpu.run_until) {
    if (!plain(cpu) || !cpu.program) {
      if (cpu.pc == cpu.break_at) return {spent(), StepEvent::pc_breakpoint};
      StepResult r = detail::step_once(cpu);
      if (r.event != StepEvent::none) return {spent(), r.event};
      continue;
    }
    if (StepEvent event = detail::run_plain<observed>(cpu); event != StepEvent::none) return {spent(), event};
  }
  return {spent(), StepEvent::none};
}

StepResult run(Cpu& cpu, uint64_t until) { return run_with<false>(cpu, until); }
StepResult run_observed(Cpu& cpu, uint64_t until) { return run_with<true>(cpu, until); }

void end_run(Cpu& cpu) { cpu.run_until = 0; }

StepResult execute(Cpu& cpu, std::span<const uint8_t> instruction) {
  std::array<uint8_t, detail::longest> code{};
  for (size_t i = 0; i < code.size() && i < instruction.size(); ++i) code[i] = instruction[i];
  uint16_t start = cpu.pc;
  StepResult r = detail::first_handlers[code[0]](cpu, code.data());
  cpu.cycles += uint64_t(r.cycles);
  bool jumped = cpu.prefetched == 0;
  if (!jumped) cpu.pc = start;
  return r;
}

int instruction_length(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  if (bytes[0] != 0x1F) return first_page[bytes[0]].length;
  return bytes.size() < 2 ? 0 : second_page[bytes[1]].length;
}

}  // namespace vboard::ez8
