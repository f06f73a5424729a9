// A scenario at work in a run: its steps happen at their chip times, in
// the run loop's order (run_end.h), like any other event. The run stops the
// CPU at each step's time, so a step happens at the first instruction
// boundary at or after it.
//
//   ScenarioRun run{&scenario, &board, clock_hz};
//   ... after each slice of chip time:
//   scenario_output(run, bytes_uart0_sent);
//   run_scenario(run, chip);            // every step now due
//   advance the chip no further than scenario_due(run, chip.cpu.cycles)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vboard/board/board.h"
#include "vboard/board/scenario.h"

namespace vboard::board {

struct ScenarioRun {
  const Scenario* scenario = nullptr;
  Board* board = nullptr;
  uint64_t clock_hz = 20'000'000;
  size_t next = 0;              // the next step
  uint64_t due = 0;             // it may not happen before this chip time
  uint64_t last = 0;            // when the step before happened
  uint64_t wait_until = UINT64_MAX;  // a wait's `within` ends here
  bool waiting = false;         // the next step is a wait already begun
  std::string uart;             // UART0's bytes since the last expect uart or wait
  std::string failure;          // "FILE:LINE: expected ..., got ..."
};

inline bool scenario_done(const ScenarioRun& run) {
  return !run.failure.empty() || run.next >= run.scenario->steps.size();
}
// What the program sent on UART0 since the last call.
void scenario_output(ScenarioRun& run, std::string_view bytes);
// Every step due at the chip's time, until one must wait (a time to come, a
// text not yet sent) or an expectation fails (run.failure).
void run_scenario(ScenarioRun& run, Chip& chip);
// The chip time the run must stop at for the next step: its time, the end
// of a wait's `within`; while a wait looks for its text, a millisecond on,
// so the steps after it keep their times. UINT64_MAX: none.
uint64_t scenario_due(const ScenarioRun& run, uint64_t now);
// A step waits for a time to come (its own, a wait's `within`): a CPU at
// rest is not at rest for good.
bool scenario_timed(const ScenarioRun& run, uint64_t now);

}  // namespace vboard::board
