// The chip: its parts connected, its reset, and the CPU running inside it:
// up to the next event, stopped by the debugger, and stepped by it.
#include "vboard/chip.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vboard {
namespace {

// Control reads that still show the reset bit after it was written.
constexpr int reset_busy_reads = 1;

bool held(const Chip& chip) { return debug_mode(chip) || chip.looping; }

// The runtime counter "counts up from 0000H and stops at the maximum count
// of FFFFH" (Z8 Encore! product specifications, "On-Chip Debugger
// Commands", Read Runtime Counter (03H)): it saturates, never wraps.
uint16_t clocks_since(const Chip& chip, uint64_t start) {
  return static_cast<uint16_t>(std::min<uint64_t>(0xFFFF, chip.cpu.cycles - start));
}

bool cpu_can_run(const Chip& chip) {
  return chip.cpu.state == ez8::RunState::running ||
         (chip.cpu.state == ez8::RunState::halted && chip.cpu.interrupt_ready);
}

// A BRK reached by the running CPU (product specification, On-Chip
// Debugger, "Breakpoints"): a NOP with breakpoints off; otherwise the CPU
// stops on it, in debug mode or looping, and the host may be told.
void on_breakpoint(Chip& chip) {
  if (!(chip.control & control_breakpoints)) {
    ez8::skip_breakpoint(chip.cpu);
    return;
  }
  chip.runtime = clocks_since(chip, chip.run_started);
  chip.at_breakpoint = true;
  if (chip.control & control_break_loop)
    chip.looping = true;
  else
    chip.control |= control_debug_mode;
  if (chip.control & control_acknowledge) chip.to_host += '\xFF';
}

// The PC breakpoint of the later debuggers: a stop before the instruction
// at the counter's address, in debug mode whatever the break loop bit says.
int32_t pc_break_at(const Chip& chip) {
  uint8_t bits = control_breakpoints | control_pc_breakpoint;
  bool on = has_pc_breakpoint(chip.options) && (chip.control & bits) == bits;
  return on ? chip.counter : -1;
}

void on_pc_breakpoint(Chip& chip) {
  chip.runtime = clocks_since(chip, chip.run_started);
  chip.at_breakpoint = true;
  chip.control |= control_debug_mode;
  if (chip.control & control_acknowledge) chip.to_host += '\xFF';
}

// Runs the CPU up to stop_at. The first instruction after the debugger let
// the CPU go never meets the PC breakpoint, so a run can start on it.
ez8::StepEvent run_cpu(Chip& chip, uint64_t stop_at) {
  chip.cpu.break_at = pc_break_at(chip);
  if (chip.leaving_debug && chip.cpu.break_at == chip.cpu.pc) {
    chip.cpu.break_at = -1;
    stop_at = chip.cpu.cycles + 1;
  }
  chip.leaving_debug = false;
  if (trace_watching(chip.trace)) return trace_run(chip.trace, chip.cpu, stop_at).event;
  if (chip.cpu.on_instruction) attach_trace(chip.trace, chip.cpu);  // an event ended the watch
  return ez8::run(chip.cpu, stop_at).event;
}

// The address the illegal-instruction trap pushed, kept for the status line
// (taken from the CPU: a program that never set SP pushes it over SPH/SPL).
void on_illegal_instruction(Chip& chip) { chip.trapped_at = chip.cpu.illegal_at; }

void raise_due_requests(Chip& chip) {
  TimedRequest& t = chip.timed_request;
  if (t.source < 0 || chip.cpu.cycles < t.next) return;
  ez8::raise_interrupt(chip.cpu, t.source);
  uint64_t missed = (chip.cpu.cycles - t.next) / t.period;  // while asleep
  t.next += (missed + 1) * t.period;
}

// After a debugger command that ran the CPU: the counter holds its clocks,
// and the CPU rests on a BRK only if breakpoints are on.
void after_debug_instruction(Chip& chip, uint64_t start, ez8::StepEvent event) {
  bool on_brk = event == ez8::StepEvent::breakpoint;
  if (on_brk && !(chip.control & control_breakpoints)) ez8::skip_breakpoint(chip.cpu);
  chip.at_breakpoint = on_brk && (chip.control & control_breakpoints);
  chip.runtime = clocks_since(chip, start);
}


uint8_t cpu_program_read(void* context, uint16_t address) {
  return read_program(*static_cast<const FlashController*>(context), address);
}
void cpu_program_write(void* context, uint16_t address, uint8_t v) {
  program_byte(*static_cast<FlashController*>(context), address, v);
}

// Points the parts at the chip's place: once when it is made, once per move.
void connect(Chip& chip) {
  chip.flash_controller.memory = {&chip.flash, &chip.info, &chip.flash_changed};
  chip.flash_controller.registers = &chip.cpu.regs[reg_page_select];
  chip.flash_controller.options = &chip.options;
  ez8::Cpu& cpu = chip.cpu;
  cpu.program = chip.flash.data();
  cpu.program_context = &chip.flash_controller;
  cpu.program_read = cpu_program_read;
  cpu.program_write = cpu_program_write;
  if (!cpu.io.ranges.empty()) cpu.io.ranges.front().context = &chip.flash_controller;
  if (chip.periph) {
    chip.periph->cpu = &cpu;
    chip.periph->notice = &chip.notice;
    chip.periph->p.clock = &cpu.cycles;
    chip.periph->p.chip.registers = cpu.regs.data();
  }
  attach_trace(chip.trace, cpu);
}

}  // namespace

Chip::Chip(Chip&& other) noexcept : ChipParts(std::move(other)) { connect(*this); }

Chip& Chip::operator=(Chip&& other) noexcept {
  ChipParts::operator=(std::move(other));
  connect(*this);
  return *this;
}

// The flash controller's registers first in the I/O table, then the
// peripherals' with the catch-all for what nothing models.
Chip make_chip(const ChipOptions& options) {
  Chip chip;
  chip.options = options;
  chip.trace = make_trace(is_emulator(options));
  chip.flash.fill(0xFF);
  chip.info.fill(0xFF);
  // The name is padded with blanks (vboard/periph/CHOICES.md, "Information area").
  auto name = chip.info.begin() + part_number_offset;
  std::fill(name, name + part_number_size, ' ');
  std::copy_n(options.part_number.begin(), std::min(options.part_number.size(), part_number_size), name);
  FlashController& fc = chip.flash_controller;
  connect(chip);
  ez8::map_io(chip.cpu, flash_registers(fc));
  chip.periph = std::make_unique<ChipPeripherals>();
  attach_peripherals(*chip.periph, chip.cpu, chip.notice, options.clock_hz);
  reset_chip(chip, ResetCause::power_on);
  return chip;
}

void reset_chip(Chip& chip, ResetCause cause) {
  reset_flash_controller(chip.flash_controller);
  chip.watchdog_reset_at = cause == ResetCause::watchdog ? chip.cpu.pc : -1;
  // Option byte 0000h: WDT_RES (bit 7), WDT_AO (bit 6).
  reset_peripherals(*chip.periph, cause, chip.flash[0x0000]);
  // The interrupt controller leaves reset last: a request the reset itself
  // causes (a pin the program drove let go, an event due at this instant)
  // is not pending afterwards.
  ez8::reset(chip.cpu);
  chip.looping = false;
  chip.at_breakpoint = false;
  chip.trapped_at = -1;
  if (cause == ResetCause::pin || cause == ResetCause::power_on)
    chip.control &= static_cast<uint8_t>(~control_debug_mode);
  chip.run_started = chip.cpu.cycles;
}

bool debug_mode(const Chip& chip) { return chip.control & control_debug_mode; }

ChipState chip_state(const Chip& chip) {
  if (chip.looping) return ChipState::looping;
  if (debug_mode(chip)) return chip.at_breakpoint ? ChipState::breakpoint : ChipState::debug;
  if (chip.cpu.state == ez8::RunState::halted) return ChipState::halted;
  if (chip.cpu.state == ez8::RunState::stopped) return ChipState::stopped;
  return ChipState::running;
}

void advance_chip(Chip& chip, uint64_t until) {
  // A stop-mode recovery a pin set off between two runs (the board's button).
  if (chip.periph->pending_reset)
    if (std::optional<ResetCause> cause = advance_peripherals(*chip.periph)) reset_chip(chip, *cause);
  while (chip.cpu.cycles < until && !held(chip)) {
    uint64_t stop_at = std::min(until, next_event(chip));
    if (!cpu_can_run(chip)) {
      chip.cpu.cycles = stop_at;  // halted or stopped: time passes
    } else {
      switch (run_cpu(chip, stop_at)) {
        case ez8::StepEvent::breakpoint: on_breakpoint(chip); break;
        case ez8::StepEvent::pc_breakpoint: on_pc_breakpoint(chip); break;
        case ez8::StepEvent::watchdog: on_wdt(*chip.periph); break;
        case ez8::StepEvent::stop: on_stop(*chip.periph); break;
        case ez8::StepEvent::undefined_opcode: on_illegal_instruction(chip); break;
        default: break;
      }
    }
    raise_due_requests(chip);
    if (std::optional<ResetCause> cause = advance_peripherals(*chip.periph)) reset_chip(chip, *cause);
  }
}

bool chip_idle(const Chip& chip) { return held(chip) || !cpu_can_run(chip); }

// In STOP the watchdog and the host lines go on; the timed request stands.
uint64_t next_event(const Chip& chip) {
  if (held(chip)) return no_event;
  if (chip.periph && chip.periph->pending_reset) return chip.cpu.cycles;  // a pin's stop-mode recovery
  bool stopped = chip.cpu.state == ez8::RunState::stopped;
  uint64_t timed = chip.timed_request.source >= 0 && !stopped ? chip.timed_request.next : no_event;
  uint64_t models = chip.periph ? peripherals_next_event(*chip.periph) : no_event;
  return std::min<uint64_t>(timed, models);
}

void set_control(Chip& chip, uint8_t value) {
  bool was_held = held(chip);
  chip.control = value;
  // A BRK loop goes on only while its bits stay; otherwise the CPU meets
  // the BRK again under the new bits.
  uint8_t loop_bits = control_breakpoints | control_break_loop;
  chip.looping &= (value & loop_bits) == loop_bits && !(value & control_debug_mode);
  if (value & control_reset) {
    reset_chip(chip, ResetCause::debugger);
    chip.reset_reads = reset_busy_reads;
  }
  if (was_held && !held(chip)) {
    chip.leaving_debug = true;
    chip.run_started = chip.cpu.cycles;
    chip.at_breakpoint = false;
  } else if (!was_held && held(chip)) {
    chip.runtime = clocks_since(chip, chip.run_started);
  }
}

uint8_t read_control(Chip& chip) {
  uint8_t v = chip.control;
  if ((chip.control & control_reset) && --chip.reset_reads <= 0)
    chip.control &= static_cast<uint8_t>(~control_reset);
  return v;
}

uint8_t debug_status(const Chip& chip) {
  uint8_t status = held(chip) ? status_idle : 0;
  if (chip.cpu.state == ez8::RunState::halted) status |= status_halt;
  return status;
}

void debug_step(Chip& chip) {
  uint64_t start = chip.cpu.cycles;
  bool traced = trace_watching(chip.trace);
  ez8::StepEvent event = traced ? trace_step(chip.trace, chip.cpu).event : ez8::step(chip.cpu).event;
  chip.trace.stop_requested = false;  // already stopped
  after_debug_instruction(chip, start, event);
}

void debug_stuff(Chip& chip, uint8_t opcode) {
  uint16_t at = chip.cpu.pc;
  uint8_t kept = chip.flash[at];
  chip.flash[at] = opcode;
  debug_step(chip);
  chip.flash[at] = kept;
}

void debug_execute(Chip& chip, std::span<const uint8_t> instruction) {
  uint64_t start = chip.cpu.cycles;
  ez8::StepEvent event = ez8::execute(chip.cpu, instruction).event;
  // A BRK sent to execute changes nothing: PC is not moved past it.
  if (event == ez8::StepEvent::breakpoint) event = ez8::StepEvent::none;
  after_debug_instruction(chip, start, event);
}

}  // namespace vboard
