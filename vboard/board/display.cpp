// What the board's displays show, for the console's lines below its status
// line: each LCD's rows between bars, as wide as its screen, and each
// group of 7-segment digits (those sharing segment lines) as characters,
// every line led by the part's name:
//
//   D1   |HELLO           |
//        |EZ8 42          |
//   TENS [42]
#include <algorithm>

#include "vboard/board/board.h"
#include "vboard/board/bus_parts.h"

namespace vboard::board {
namespace {

bool shown(const Part& part) { return part.kind == PartKind::lcd || part.kind == PartKind::sevenseg; }

// A terminal gets no control bytes: the LCD's own characters (CGRAM, the
// ROM's upper half) show as '?'.
std::string printable(std::string row) {
  for (char& c : row)
    if (c < 0x20 || c > 0x7E) c = '?';
  return row;
}

}  // namespace

std::vector<std::string> board_display(const Board& board) {
  size_t width = 0;
  for (const Part& part : board.spec.parts)
    if (shown(part)) width = std::max(width, part.name.size());
  std::vector<std::string> lines;
  for (const Part& part : board.spec.parts) {
    const BusPart* model = bus_model(board, part.name);
    if (!model || !shown(part)) continue;
    std::string name = part.name + std::string(width - part.name.size(), ' ');
    if (part.kind == PartKind::lcd) {
      for (const std::string& row : lcd_rows(*model)) {
        lines.push_back(name + " |" + printable(row) + "|");
        name.assign(width, ' ');
      }
    } else if (first_of_digits(board.spec, part)) {
      lines.push_back(name + " [" + digits_shown(board, part) + "]");
    }
  }
  return lines;
}

uint64_t display_changes(const Board& board) {
  uint64_t changes = 0;
  for (const auto& model : board.bus) changes += model->changes();
  return changes;
}

}  // namespace vboard::board
