// The kinds of a scenario's `expect` step, one row each: how the rest of
// the line reads, and how the check looks at the board. A later part (an
// LCD's text, an EEPROM's bytes) adds its row here and nowhere else.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vboard/board/board.h"
#include "vboard/board/steps.h"
#include "vboard/board/words.h"

namespace vboard::board {

// What a check may look at.
struct Stage {
  Chip& chip;
  Board& board;
  const std::string& uart;  // what UART0 sent since the last `expect uart` or `wait`
};

struct ExpectRow {
  std::string_view word;
  // words: the line's words after `expect WORD`; "" or the reason.
  std::string (*read)(const std::vector<Word>& words, const BoardFile& board, Step& step);
  // "" when the expectation holds, else what was found ("0", "off", ...).
  std::string (*found)(const Step& step, Stage& stage);
  // What was expected, for the message.
  std::string (*wanted)(const Step& step);
};

std::span<const ExpectRow> expect_kinds();

// "expected pin PD2 1, got 0" when the step does not hold, else "".
std::string check_expectation(const Step& step, Stage& stage);

// "TEXT" with its bytes shown as a scenario writes them.
std::string quote(std::string_view text);

}  // namespace vboard::board
