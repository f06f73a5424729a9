// A board description: the parts wired to the chip's pins, read from a
// plain-text file, one part a line, `#` comments:
//
//   led      NAME PIN [active-low]
//   button   NAME PIN [active-high] [key K]         momentary
//   switch   NAME PIN [active-high] [key K] [on]    keeps its position
//   pot      NAME PIN [volts V] [keys KK]           first key lowers, second raises
//   voltage  NAME PIN V                             a fixed voltage
//   eeprom24 NAME ADDRESS SIZE [file F]             an I2C EEPROM (bus_parts.h)
//   rtc      NAME ADDRESS [start YYYY-MM-DD HH:MM:SS]  an I2C clock
//   spi-eeprom NAME SS=PIN SIZE [file F]            an SPI EEPROM
//   lcd      NAME RS=PIN [RW=PIN] E=PIN D4=PIN ... D7=PIN [D0..D3=PIN] [16x2|20x4]
//   sevenseg NAME a=PIN ... g=PIN [dp=PIN] [digit=PIN] [common-anode]
//
// A button or switch is active-low unless told: pressed (on), it pulls its
// pin to 0; released, the pin floats (the port's pull-up). Active-high,
// pressed drives 1 and released 0 (the board's pull-down). A pot or voltage
// sits on an analog input (ANA0-ANA11: PB0-PB7, PH0-PH3).
//
// The kinds are rows of one table (part_kinds): a new kind is one row and
// the options it takes. Parts on buses come later as further rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vboard::board {

enum class PartKind { led, button, toggle_switch, pot, voltage, eeprom24, rtc, lcd, sevenseg, spi_eeprom };

struct Part {
  PartKind kind = PartKind::led;
  std::string name;
  int port = 0, bit = 0;
  bool active_low = true;   // led: lit at 0; button, switch: pressed pulls to 0
  std::string keys;         // the console's keys (button, switch: one; pot: two)
  bool on = false;          // a switch's position, a button held
  double volts = 0;         // pot, voltage
  int line = 0;             // where the file names it
  int address = 0;          // a bus part's I2C address
  int size = 0;             // an EEPROM's bytes
  std::string file;         // where an EEPROM keeps its contents
  std::vector<uint8_t> contents;  // ... as read
  std::vector<int> pins;    // a part on several pins: port x 8 + bit, -1 unwired
};

struct PartKindRow {
  std::string_view word;
  PartKind kind;
  bool input;               // drives its pin
  bool analog;              // on an analog input
  std::string_view options; // the words it takes after PIN, blank-separated
};
std::span<const PartKindRow> part_kinds();
const PartKindRow& kind_row(PartKind kind);

struct BoardFile {
  std::string file;         // its name, for messages
  std::vector<Part> parts;
};

// The part of that name (names are unique in a board), or null.
const Part* named_part(const BoardFile& board, std::string_view name);

// Reads a board description; "" on success, else "FILE:LINE: reason".
std::string parse_board(std::string_view text, const std::string& file, BoardFile& board);
// The default board (examples/boards/default.board, built in).
std::string_view default_board_text();
inline constexpr const char* default_board_name = "default.board";

// The console's own keys, which no part may take.
inline constexpr std::string_view console_keys = "rRsSvV";

}  // namespace vboard::board
