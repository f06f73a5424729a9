// The ends of a run, checked between slices of chip time.
#include "vboard/run_end.h"

#include <algorithm>
#include <cstdio>

#include "vboard/chip.h"
#include "vboard/chip_view.h"
#include "vboard/periph/wiring.h"

namespace vboard {
namespace {

std::string hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

void finish(RunEnd& end, int status, std::string message) {
  end.done = true;
  end.status = status;
  end.message = std::move(message);
}

bool resting(const Chip& chip) {
  ChipState state = chip_state(chip);
  return state == ChipState::halted || state == ChipState::stopped;
}

// The host's bytes reach a halted CPU only as UART0's receive request,
// which ends HALT only when enabled (eZ8 CPU user manual, "HALT": an
// interrupt request ends it; the product specification's interrupt
// controller chapter: a request counts when IRQ0ENH/IRQ0ENL enable it). In
// STOP a byte's edge on PA4 may be a stop-mode recovery: it always counts.
bool input_can_wake(const Chip& chip) {
  if (chip_state(chip) != ChipState::halted) return true;
  uint8_t enabled = chip.cpu.regs[ez8::reg_irq0enh] | chip.cpu.regs[ez8::reg_irq0enl];
  return (enabled >> periph::source::uart0_rx) & 1;
}

// HALT or STOP that nothing can end: no event is due (no timer, UART byte or
// watchdog on its way) and the host sends nothing more that could wake it.
// A debugger on the debug port could still wake it, so with one the run
// waits for it unless the rest was what the run waited for.
bool rests_for_good(const RunEnd& end, const Chip& chip, bool input_done) {
  if (!resting(chip) || next_event(chip) != no_event) return false;
  if (end.scenario && board::scenario_timed(*end.scenario, chip.cpu.cycles)) return false;
  if (!input_done && input_can_wake(chip)) return false;
  return end.until_halt || !end.debugger_port;
}

}  // namespace

uint64_t cycle_limit(const RunEnd& end, uint64_t now) {
  uint64_t limit = end.cycles ? end.cycles : no_event;
  return end.scenario ? std::min<uint64_t>(limit, board::scenario_due(*end.scenario, now)) : limit;
}

void run_steps(RunEnd& end, Chip& chip) {
  if (end.done || !end.scenario) return;
  board::run_scenario(*end.scenario, chip);
  if (!end.scenario->failure.empty()) {
    finish(end, 1, end.scenario->failure);
    end.plain = true;
  } else if (board::scenario_done(*end.scenario) && end.until.empty() && !end.until_halt) {
    finish(end, 0, "");
  }
}

size_t watch_output(RunEnd& end, std::string_view bytes) {
  if (end.done) return 0;
  if (end.scenario) board::scenario_output(*end.scenario, bytes);
  if (end.until.empty()) return bytes.size();
  std::string seen = end.tail + std::string(bytes);
  size_t at = seen.find(end.until);
  if (at != std::string::npos) {
    finish(end, 0, "");
    return at + end.until.size() - end.tail.size();
  }
  end.tail = seen.substr(seen.size() - std::min(seen.size(), end.until.size() - 1));
  return bytes.size();
}

void check_end(RunEnd& end, const Chip& chip, bool input_done, int64_t now) {
  if (end.done) return;
  // An illegal instruction ends in the start-up's STOP: the trap, not the
  // rest, is what happened.
  if (chip.trapped_at >= 0) {
    bool erased = chip.flash[uint16_t(chip.trapped_at)] == 0xFF;
    return finish(end, 3, "illegal instruction at " + hex4(unsigned(chip.trapped_at)) +
                              (erased ? " (erased flash: did the program run past its end?)" : ""));
  }
  if (chip.watchdog_reset_at >= 0)
    return finish(end, 3, "the watchdog reset the chip at PC=" + hex4(unsigned(chip.watchdog_reset_at)) +
                              ": the program did not refresh it (WDT) in time");
  if (rests_for_good(end, chip, input_done)) {
    if (end.until_halt) return finish(end, 0, "");
    std::string waited = end.until.empty() ? "" : ", and the text of --until never came";
    return finish(end, 1, "the CPU rests for good (" + status_text(chip) + ")" + waited);
  }
  if (end.cycles && chip.cpu.cycles >= end.cycles)
    return finish(end, 1, "--cycles " + std::to_string(end.cycles) + " ran out: " + status_text(chip));
  if (end.deadline >= 0 && now >= end.deadline)
    return finish(end, 1, "--timeout " + end.timeout_text + " ran out after " + std::to_string(chip.cpu.cycles) +
                              " cycles: " + status_text(chip));
}

void interrupted(RunEnd& end, const Chip& chip) {
  if (!end.done) finish(end, 1, "interrupted: " + status_text(chip));
}

}  // namespace vboard
