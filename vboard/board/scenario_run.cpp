#include "vboard/board/scenario_run.h"

#include <algorithm>
#include <cmath>

#include "vboard/board/expectations.h"
#include "vboard/board/words.h"

namespace vboard::board {
namespace {

uint64_t clocks(const ScenarioRun& run, double seconds) { return uint64_t(std::llround(seconds * run.clock_hz)); }

void fail(ScenarioRun& run, const Step& step, const std::string& what) {
  run.failure = at_line(run.scenario->file, step.line, what);
}

void send(Chip& chip, const std::string& text) {
  for (unsigned char c : text) periph::send_to_uart(chip.periph->p, 0, c);
}

// A wait: true once its text has come (what follows it stays for the next
// check); a wait past its `within` fails.
bool waited(ScenarioRun& run, const Step& step, uint64_t now) {
  if (!run.waiting) {
    run.waiting = true;
    run.wait_until = step.seconds < 0 ? UINT64_MAX : now + clocks(run, step.seconds);
  }
  size_t at = run.uart.find(step.text);
  if (at != std::string::npos) {
    run.uart.erase(0, at + step.text.size());
    run.waiting = false;
    run.wait_until = UINT64_MAX;
    return true;
  }
  if (now >= run.wait_until) fail(run, step, "expected uart " + quote(step.text) + " within " + step.time_text +
                                                 ", got " + quote(run.uart));
  return false;
}

// One step; false when the run must come back later for it.
bool take(ScenarioRun& run, const Step& step, Chip& chip) {
  uint64_t now = chip.cpu.cycles;
  Board& board = *run.board;
  switch (step.kind) {
    case StepKind::at: run.due = run.last = clocks(run, step.seconds); return true;
    case StepKind::after: run.due = run.last = run.last + clocks(run, step.seconds); return true;
    case StepKind::press: set_part(board, chip, *find_part(board, step.name), true); break;
    case StepKind::release: set_part(board, chip, *find_part(board, step.name), false); break;
    case StepKind::toggle: {
      Part& part = *find_part(board, step.name);
      set_part(board, chip, part, !part.on);
      break;
    }
    case StepKind::set: set_volts(board, chip, *find_part(board, step.name), step.volts); break;
    case StepKind::send: send(chip, step.text); break;
    case StepKind::wait:
      if (!waited(run, step, now)) return false;
      break;
    case StepKind::expect: {
      Stage stage{chip, board, run.uart};
      if (std::string wrong = check_expectation(step, stage); !wrong.empty()) fail(run, step, wrong);
      if (expect_kinds()[step.expect].word == "uart") run.uart.clear();
      break;
    }
  }
  run.last = now;
  return true;
}

}  // namespace

void scenario_output(ScenarioRun& run, std::string_view bytes) { run.uart += bytes; }

void run_scenario(ScenarioRun& run, Chip& chip) {
  while (!scenario_done(run) && chip.cpu.cycles >= run.due) {
    const Step& step = run.scenario->steps[run.next];
    if (!take(run, step, chip) || !run.failure.empty()) return;
    ++run.next;
  }
}

uint64_t scenario_due(const ScenarioRun& run, uint64_t now) {
  if (scenario_done(run)) return UINT64_MAX;
  if (now < run.due) return run.due;
  const Step& step = run.scenario->steps[run.next];
  if (step.kind != StepKind::wait) return now;
  uint64_t look = now + std::max<uint64_t>(1, run.clock_hz / 1000);
  return run.waiting ? std::min(look, run.wait_until) : look;
}

bool scenario_timed(const ScenarioRun& run, uint64_t now) {
  if (scenario_done(run)) return false;
  return now < run.due || run.scenario->steps[run.next].kind != StepKind::wait || run.wait_until != UINT64_MAX;
}

}  // namespace vboard::board
