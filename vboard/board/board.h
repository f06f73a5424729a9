// The board's parts at work on a chip: input parts drive their pins through
// the ports' external level (as a real line would: PxIN reads it, its edges
// request the port interrupts, recover the chip from STOP and reach a timer
// input), pots and voltages sit on the ADC's inputs, and LEDs light from
// the pins the chip drives.
//
//   Board board{spec};
//   attach_board(board, chip);           // the parts' starting states
//   press(board, chip, *find_part(board, "B1"));
//   board_key(board, chip, '1');         // the console's keys
//   show(board_status(board, chip));
//   show_below(board_display(board));    // the LCDs and digits
//
// A pin the chip drives as an output while a part drives it keeps the
// chip's level; the board says so once per pin in the chip's notice.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "vboard/board/board_file.h"
#include "vboard/board/bus_parts.h"
#include "vboard/chip.h"

namespace vboard::board {

struct Board {
  BoardFile spec;                      // the parts and their states
  std::array<uint8_t, 8> told{};       // pins whose contention was reported
  std::vector<std::unique_ptr<BusPart>> bus;  // the bus parts' models, once attached
};

// The volts a pot moves per key: 1/32 of its range, 0 V to the supply.
inline constexpr double supply_volts = 3.3;
inline constexpr double pot_step = supply_volts / 32;

void attach_board(Board& board, Chip& chip);
// At the end of a run: the parts that keep files write them; "" or the
// reasons, one a line.
std::string save_board(Board& board);
Part* find_part(Board& board, std::string_view name);
// The model of the bus part with that name; nullptr before attach_board.
const BusPart* bus_model(const Board& board, std::string_view name);

// A button held or let go, a switch set; a pot or voltage given volts.
void set_part(Board& board, Chip& chip, Part& part, bool on);
void set_volts(Board& board, Chip& chip, Part& part, double volts);
// A key from the console: true when a part took it (a button's key presses
// it until the next key, a switch's toggles it, a pot's turn it).
bool board_key(Board& board, Chip& chip, char key);

// The parts' keys for the console's start line: "1 B1, 2 B2, 3 SW1, -/+ KNOB"
// ("" when no part has one).
std::string part_keys(const Board& board);

// A LED lights while the chip drives its pin to its lit level.
bool led_lit(const Chip& chip, const Part& led);
// "LED1 LED3 lit  B1 held  SW1 off  KNOB 1.00V": the parts by name.
std::string board_status(const Board& board, const Chip& chip);
// The console's lines below the status line (display.cpp): each LCD's rows
// and each group of digits, by name; none on a board without them.
std::vector<std::string> board_display(const Board& board);
// Grows whenever what board_display shows may have changed.
uint64_t display_changes(const Board& board);
// After a slice: a pin both the chip and a part drive, once per pin.
void check_contention(Board& board, Chip& chip);

}  // namespace vboard::board
