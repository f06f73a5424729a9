// How a run without a terminal ends, and its exit status, so a script or a
// CI job can run a program and tell whether it behaved:
//   0  the program's output contains the text of --until, or the CPU rests
//      in HALT or STOP with nothing left to wake it (--until-halt);
//   1  --cycles (chip time) or --timeout (wall time) ran out first, the CPU
//      came to rest for good without what was waited for, or a signal
//      ended the run;
//   3  the program went wrong: an illegal instruction trapped, or the
//      watchdog reset the chip (no one asked for that reset: a program that
//      means the watchdog to restart it does not run under a test's end).
// (2, bad options or files, is decided before the run starts.)
// Every status but 0 comes with one line saying where the PC was.
//
// Chip time is the only clock of --until and --cycles, so a run at full
// speed ends at the same place each time: the output stops right after the
// text that ended it, and --cycles stops the CPU at the first instruction
// boundary at or past N.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vboard/board/scenario_run.h"
#include "vboard/ocd_chip.h"

namespace vboard {

struct RunEnd {
  // What ends the run (from the options).
  std::string until;         // "" for none
  bool until_halt = false;
  uint64_t cycles = 0;       // 0 for no limit
  int64_t deadline = -1;     // monotonic ns of --timeout; -1 for none
  std::string timeout_text;  // --timeout as given, for the message
  bool debugger_port = false;  // a debugger may attach and wake a resting CPU
  // --scenario: its steps happen in the run; once they are all done the run
  // ends with 0 (unless --until or --until-halt wants more), at the first
  // expectation that fails with 1 and the scenario's own line.
  board::ScenarioRun* scenario = nullptr;
  // Followed while the run goes on.
  std::string tail;          // the output's last bytes, for a text cut in two
  // The outcome, once done.
  bool done = false;
  int status = 0;
  std::string message;       // one line for standard error; "" for none
  bool plain = false;        // the message is a file's line: printed as it is
};

// Chip time the run may not pass: the CPU stops there (no_event: none):
// --cycles, or the scenario's next step.
uint64_t cycle_limit(const RunEnd& end, uint64_t now);
// The scenario's steps due now (run_scenario), before check_end.
void run_steps(RunEnd& end, Chip& chip);
// Looks for the text in bytes the program sent: how many of them belong to
// the run (all, or those up to the end of the text, which ends it).
size_t watch_output(RunEnd& end, std::string_view bytes);
// After each slice of the run: traps, watchdog resets, the CPU at rest,
// chip time and wall time. input_done: the host will send nothing more.
void check_end(RunEnd& end, const Chip& chip, bool input_done, int64_t now);
// A signal ended the run.
void interrupted(RunEnd& end, const Chip& chip);

}  // namespace vboard
