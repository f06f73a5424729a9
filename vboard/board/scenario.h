// A scenario: a scripted run of the board, one step a line, `#` comments.
// Times are chip time since reset with a unit (20ms, 1.5s, 500us).
//
//   at TIME                  the steps that follow happen at that time
//   after TIME               ... that long after the step before
//   press NAME  release NAME  toggle NAME  set NAME VOLTS
//   send "TEXT"              bytes into UART0 (\r \n \\ \" \xHH)
//   wait "TEXT" [within TIME]  until the program has sent TEXT on UART0
//   expect pin PIN 0|1       expect led NAME on|off     expect uart "TEXT"
//
// Verbs and the kinds of `expect` are rows of two tables (scenario.cpp): a
// new step is one row with its reader, a new expectation one row with its
// reader and its check. Reading checks the names against the board, so a
// scenario that names a part the board lacks is refused before the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vboard/board/board_file.h"

namespace vboard::board {

enum class StepKind { at, after, press, release, toggle, set, send, wait, expect };

struct Step {
  StepKind kind = StepKind::at;
  int line = 0;
  double seconds = 0;       // at, after; wait's within (< 0: none)
  std::string time_text;    // the time as written, for messages
  std::string name;         // the part (press ... set, expect led)
  std::string text;         // send, wait, expect uart
  double volts = 0;         // set
  int expect = -1;          // expect: the row of expect_kinds
  int port = 0, bit = 0;    // expect pin
  bool value = false;       // expect pin 1, expect led on
};

struct Scenario {
  std::string file;
  std::vector<Step> steps;
};

// Reads a scenario for this board; "" on success, else "FILE:LINE: reason".
std::string parse_scenario(std::string_view text, const std::string& file, const BoardFile& board,
                           Scenario& scenario);

}  // namespace vboard::board
