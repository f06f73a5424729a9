// Letting the program run and stopping it: continue, step, next, finish,
// until, reset, run and interrupt, and the one stop line each prints.
//
// Going on from a breakpoint runs the instruction under the BRK with the
// stuff frame (its first byte sent, the rest read from flash), so flash is
// not rewritten at a stop. `next` over a CALL, `finish`, `until` and
// `reset` stop at a place of their own: with the PC breakpoint where the
// chip has one (revision 01.20 on: no flash is touched), else with a BRK
// planted for the purpose and taken out after the stop.
#include <algorithm>

#include "debugger/disassemble.h"
#include "debugger/session.h"
#include "layer/console.h"
#include "layer/text.h"
#include "writer/link.h"

namespace ez8db {
namespace {

// While the program runs, the status register is read this often: a CPU in
// HALT with interrupts off will not go on, and the run ends there.
constexpr int status_poll_ms = 250;
// The start-up in page 00 reaches the program within a few instructions.
constexpr int reset_steps = 64;

enum class Why { acknowledge, interrupted, ended, halted, fault };

uint16_t stack_pointer(Session& s) {
  std::vector<uint8_t> sp = read_registers(s.chip, reg_sph, 2);
  return sp.size() == 2 ? static_cast<uint16_t>(sp[0] << 8 | sp[1]) : 0;
}

// A CPU found in HALT is looked at once per stay there: with interrupts
// enabled an interrupt will wake it, so it runs on.
bool halted_for_good(Session& s, bool& acked) {
  acked = stop(s.chip);
  if (acked) return false;
  count_clocks(s);  // before the register read overwrites the counter
  std::vector<uint8_t> irqctl = read_registers(s.chip, reg_irqctl, 1);
  if (s.chip.link.failed() || irqctl.empty()) return false;
  if (!(irqctl[0] & irqctl_enable)) return true;
  run(s.chip);
  return false;
}

Why wait_for_stop(Session& s) {
  bool halt_seen = false;
  for (;;) {
    uint8_t b = 0;
    layer::ReadResult r = s.chip.wait_byte(status_poll_ms, b);
    if (r == layer::ReadResult::ok && b == acknowledge) {
      s.chip.running = false;
      return Why::acknowledge;
    }
    if (r == layer::ReadResult::gone) {
      s.chip.link.fault = tibel::Fault::gone;
      return Why::fault;
    }
    if (layer::take_interrupt()) return stop(s.chip) ? Why::acknowledge : Why::interrupted;
    if (layer::end_requested()) return stop(s.chip) ? Why::acknowledge : Why::ended;
    if (r == layer::ReadResult::ok) continue;
    bool acked = false;
    uint8_t status = running_status(s.chip, acked);
    if (s.chip.link.failed()) return Why::fault;
    if (acked) {
      s.chip.running = false;
      return Why::acknowledge;
    }
    if (!(status & status_halt)) {
      halt_seen = false;
    } else if (!halt_seen) {
      halt_seen = true;
      if (halted_for_good(s, acked)) return Why::halted;
      if (acked) return Why::acknowledge;
    }
  }
}

Breakpoint* breakpoint_at(Session& s, uint16_t address) {
  for (Breakpoint& b : s.breakpoints) {
    if (b.address == address) return &b;
  }
  return nullptr;
}

// Steps the instruction at pc: the stuff frame when a BRK of ours covers its
// first byte, past a BRK of the program's own by moving PC.
void step_at(Session& s, uint16_t pc) {
  auto planted = s.flash.planted.find(pc);
  if (planted != s.flash.planted.end())
    stuff(s.chip, planted->second);
  else
    step(s.chip);
  count_clocks(s);
}

// The stop's line, then the clocks since the last stop on a line of their
// own (not after a reset, whose start-up steps are no part of the program's
// time), the displays and any fault.
void finish_stop(Session& s, const std::string& line, bool timed = true) {
  s.frame = 0;
  note_stop(s);
  s.say(line);
  if (timed) s.say(stop_clocks_text(s));
  check_program(s);
  show_displays(s);
  report_fault(s);
}

// Plants what the goal needs. False (said) when it cannot stop there.
bool arm_goal(Session& s, Goal& goal) {
  if (s.chip.has_pc_breakpoint) {
    tibel::write_counter(s.chip.link, goal.address);
    s.chip.run_control |= control_pc_breakpoint;
    goal.via_counter = true;
    return true;
  }
  if (s.flash.planted.count(goal.address)) return true;
  if (goal.address < first_open_address) {
    s.say("Cannot stop at %" + layer::hex4_text(goal.address) +
          ": pages 00-07 hold the board's start-up, where no BRK may go.");
    return false;
  }
  std::string failed = plant(s.chip, s.flash, goal.address);
  if (!failed.empty()) return s.say(failed), false;
  goal.planted = true;
  return true;
}

void disarm_goal(Session& s, Goal& goal) {
  if (goal.via_counter) s.chip.run_control &= static_cast<uint8_t>(~control_pc_breakpoint);
  if (goal.planted) {
    std::string failed = lift(s.chip, s.flash, {goal.address});
    if (!failed.empty()) s.say(failed);
  }
  goal = Goal{};
}

void delete_temporary(Session& s, Breakpoint& b) {
  std::string failed = lift(s.chip, s.flash, {b.address});
  if (!failed.empty()) s.say(failed);
  std::erase_if(s.breakpoints, [&](const Breakpoint& x) { return x.number == b.number; });
}

enum class Outcome { stopped, goal_passed };

// The stop line for why the run ended; goal_passed when the goal's place was
// reached with the wrong stack pointer (a deeper call) and the run goes on.
Outcome report_stop(Session& s, Why why, const Goal* goal) {
  if (why == Why::fault) return report_fault(s), Outcome::stopped;
  count_clocks(s);
  uint16_t pc = read_pc(s.chip);
  if (report_fault(s)) return Outcome::stopped;
  if (std::vector<std::string> lines = observed_stop(s, pc); !lines.empty()) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) s.say(lines[i]);
    return finish_stop(s, lines.back()), Outcome::stopped;
  }
  std::string place = place_text(s, pc);
  if (why == Why::interrupted || why == Why::ended) {
    if (s.terminal) s.say("");  // the terminal showed ^C where the line was
    std::string sleeping = sleeping_after(s, pc);
    finish_stop(s, sleeping.empty() ? "Interrupted, " + place : "Interrupted in " + sleeping + " mode: " + stop_place(s, pc));
    return Outcome::stopped;
  }
  if (why == Why::halted) return finish_stop(s, "Halted (HALT with interrupts off): " + stop_place(s, pc)), Outcome::stopped;
  Breakpoint* b = breakpoint_at(s, pc);
  if (goal && goal->address == pc && !b) {
    if (goal->sp && stack_pointer(s) != *goal->sp) return Outcome::goal_passed;
    if (!goal->quiet) finish_stop(s, place);
    return Outcome::stopped;
  }
  if (b) {
    ++b->hits;
    std::string line = std::string(b->temporary ? "Temporary breakpoint " : "Breakpoint ") +
                       std::to_string(b->number) + ", " + place;
    if (b->temporary) delete_temporary(s, *b);
    return finish_stop(s, line), Outcome::stopped;
  }
  std::vector<uint8_t> here = read_program(s.chip, pc, 1);
  bool brk = !here.empty() && here[0] == brk_opcode && !s.flash.planted.count(pc);
  finish_stop(s, (brk ? "BRK instruction, " : "Stopped, ") + place);
  return Outcome::stopped;
}

// Steps off the instruction at PC when a BRK sits there, then lets the chip
// run; false when the step already ends the run (it reached the goal).
bool start_running(Session& s, const Goal* goal) {
  uint16_t pc = read_pc(s.chip);
  std::vector<uint8_t> here = read_program(s.chip, pc, 1);
  if (s.flash.planted.count(pc)) {
    step_at(s, pc);
  } else if (!here.empty() && here[0] == brk_opcode) {
    write_pc(s.chip, static_cast<uint16_t>(pc + 1));  // the program's own BRK
  } else {
    run(s.chip);
    return !s.chip.link.failed();
  }
  uint16_t next = read_pc(s.chip);
  if (goal && goal->address == next && (!goal->sp || stack_pointer(s) == *goal->sp)) return false;
  run(s.chip);
  return !s.chip.link.failed();
}

// A run one step at a time, for the watchpoints and catchpoints the chip
// cannot keep itself: stops at those, a breakpoint, the goal, a BRK of the
// program's own, or Ctrl+C.
void run_by_steps(Session& s, Goal* goal) {
  uint16_t pc = read_pc(s.chip);
  for (bool first = true;; first = false) {
    if (layer::take_interrupt() || layer::end_requested()) {
      if (s.terminal) s.say("");
      return finish_stop(s, "Interrupted, " + place_text(s, pc));
    }
    std::vector<uint8_t> here = read_program(s.chip, pc, 1);
    if (!first && !here.empty() && here[0] == brk_opcode && !s.flash.planted.count(pc))
      return finish_stop(s, "BRK instruction, " + place_text(s, pc));
    uint16_t sp = stack_pointer(s);
    step_at(s, pc);
    uint16_t from = pc;
    pc = read_pc(s.chip);
    if (report_fault(s)) return;
    if (std::vector<std::string> lines = stepped_observation(s, from, sp, pc); !lines.empty()) {
      for (size_t i = 0; i + 1 < lines.size(); ++i) s.say(lines[i]);
      return finish_stop(s, lines.back());
    }
    if (Breakpoint* b = breakpoint_at(s, pc)) {
      ++b->hits;
      std::string line = std::string(b->temporary ? "Temporary breakpoint " : "Breakpoint ") +
                         std::to_string(b->number) + ", " + place_text(s, pc);
      if (b->temporary) delete_temporary(s, *b);
      return finish_stop(s, line);
    }
    if (goal && goal->address == pc && (!goal->sp || stack_pointer(s) == *goal->sp)) {
      if (!goal->quiet) finish_stop(s, place_text(s, pc));
      return;
    }
  }
}

// Runs until a stop the user sees, going on past the goal's place while a
// deeper call reaches it.
void run_until_stop(Session& s, Goal* goal) {
  if (prepare_run(s)) return run_by_steps(s, goal);
  for (;;) {
    if (!start_running(s, goal)) {
      if (!report_fault(s) && (!goal || !goal->quiet)) finish_stop(s, place_text(s, read_pc(s.chip)));
      return;
    }
    Why why = wait_for_stop(s);
    if (report_stop(s, why, goal) == Outcome::stopped) return;
  }
}

void go(Session& s, std::optional<Goal> goal) {
  if (!goal) return run_until_stop(s, nullptr);
  if (!arm_goal(s, *goal)) return;
  run_until_stop(s, &*goal);
  disarm_goal(s, *goal);
  report_fault(s);
}

int step_count(Session& s, std::string_view args) {
  if (args.empty()) return 1;
  std::string why;
  std::optional<int32_t> n = resolve_value(s, args, why);
  if (!n || *n < 1) {
    s.say("\"" + std::string(args) + "\" is no count of steps.");
    return 0;
  }
  return *n;
}

Instruction instruction_at(Session& s, uint16_t pc) {
  std::vector<uint8_t> bytes = program_bytes(s, pc, 5);
  return disassemble(bytes, pc);
}

}  // namespace

void continue_command(Session& s) {
  if (s.chip.link.fault == tibel::Fault::gone) return s.say(fault_text(s.chip));
  if (!s.chip.running && !need_awake(s, true)) return;
  s.say("Continuing.");
  if (s.chip.running) {
    report_stop(s, wait_for_stop(s), nullptr);
    return;
  }
  go(s, std::nullopt);
}

void step_command(Session& s, std::string_view args, bool over_calls) {
  int n = step_count(s, args);
  if (n == 0 || !need_stopped(s) || !need_awake(s, false)) return;
  uint16_t pc = read_pc(s.chip);
  for (int i = 0; i < n && !s.chip.link.failed(); ++i) {
    if (over_calls) {
      Instruction ins = instruction_at(s, pc);
      if (ins.call) {
        uint16_t sp = stack_pointer(s);
        Goal goal{static_cast<uint16_t>(pc + ins.length), sp};
        goal.quiet = true;
        go(s, goal);
        if (s.chip.running || s.chip.link.failed()) return;
        uint16_t now = read_pc(s.chip);
        if (now != goal.address) return;  // stopped elsewhere: a breakpoint, Ctrl+C
        pc = now;
        continue;
      }
    }
    step_at(s, pc);
    pc = read_pc(s.chip);
  }
  if (report_fault(s)) return;
  finish_stop(s, place_text(s, pc));
}

void finish_command(Session& s) {
  if (!need_stopped(s) || !need_awake(s, true)) return;
  uint16_t sp = stack_pointer(s);
  std::vector<uint8_t> back = read_registers(s.chip, sp, 2);
  if (report_fault(s) || back.size() != 2) return;
  s.say("Run till exit from " + place_text(s, read_pc(s.chip)));
  go(s, Goal{static_cast<uint16_t>(back[0] << 8 | back[1]), static_cast<uint16_t>(sp + 2)});
}

void until_command(Session& s, std::string_view args) {
  if (!need_stopped(s) || !need_awake(s, true)) return;
  std::string why;
  std::optional<uint16_t> where = resolve_location(s, args, why);
  if (!where) return s.say(why);
  go(s, Goal{*where, std::nullopt});
}

void reset_command(Session& s) {
  if (s.chip.link.fault == tibel::Fault::gone) return s.say(fault_text(s.chip));
  if (s.chip.running) stop(s.chip);
  reset(s.chip);
  std::optional<uint16_t> start = program_start(s.listing);
  auto arrived = [&](uint16_t pc) { return start ? pc == *start : pc >= first_open_address; };
  uint16_t pc = read_pc(s.chip);
  for (int i = 0; i < reset_steps && !arrived(pc) && !s.chip.link.failed(); ++i) {
    step_at(s, pc);
    pc = read_pc(s.chip);
  }
  if (report_fault(s)) return;
  if (arrived(pc) || !start) return finish_stop(s, "Reset, " + place_text(s, pc), false);
  go(s, Goal{*start, std::nullopt});
}

void run_from_reset(Session& s) {
  if (s.chip.link.fault == tibel::Fault::gone) return s.say(fault_text(s.chip));
  if (s.chip.running) stop(s.chip);
  reset(s.chip);
  if (report_fault(s)) return;
  go(s, std::nullopt);
}

void interrupt_command(Session& s) {
  if (!s.chip.running) return s.say("The program is not running.");
  Why why = stop(s.chip) ? Why::acknowledge : Why::interrupted;
  report_stop(s, why, nullptr);
}

}  // namespace ez8db
