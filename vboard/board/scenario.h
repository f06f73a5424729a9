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

#include "vboard/board/board_file.h"
#include "vboard/board/steps.h"

namespace vboard::board {

// Reads a scenario for this board; "" on success, else "FILE:LINE: reason".
std::string parse_scenario(std::string_view text, const std::string& file, const BoardFile& board,
                           Scenario& scenario);

}  // namespace vboard::board
