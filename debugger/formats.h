// gdb's format letters after print, x and display ("p/x R3", "x/4d %20",
// "x/s :TEXT", "x/3i $pc", "display/i $pc"): reading them, and a value or
// a run of memory shown in one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "debugger/session.h"

namespace ez8db {

struct Format {
  char letter = 0;  // 0: the command's own way (hex with decimal)
  int count = 1;
  bool counted = false;  // a count was written
};

// The letters each command takes.
inline constexpr std::string_view print_letters = "xduotc";
inline constexpr std::string_view examine_letters = "xduotcsi";

// Takes "/FMT" off the front of args (with the blanks after it). False,
// with why, for a letter the command does not take: never a register
// name, never ignored. A size letter b (bytes, the only unit here) is taken.
bool take_format(std::string_view& args, std::string_view letters, Format& format, std::string& why);

// A value of `bits` bits (8 or 16) in a letter: x %1F, d -1, u 255,
// o 0377, t 00011111, c 65 'A'; 0 gives "%1F (31)".
std::string formatted(int32_t value, int bits, char letter);

// Bytes shown as x shows them: a row of the letter's values.
std::string byte_row(const std::vector<uint8_t>& bytes, size_t first, size_t end, char letter);

// x/s: strings up to a 00h byte; x/i: instructions. Each returns the
// address after what it showed.
uint32_t examine_strings(Session& s, char memory, uint16_t address, int count);
uint32_t examine_instructions(Session& s, uint16_t address, int count);

}  // namespace ez8db
