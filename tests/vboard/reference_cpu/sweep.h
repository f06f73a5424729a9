// Which instruction each differential case runs, and a count of what was
// really run. The suite sweeps a table: every opcode of both maps in each
// operand form, over and over; the fuzz target draws from the same set at
// random. Each opcode of the eZ8 is one addressing mode (ADD r1,r2 and
// ADD R1,IM are two opcodes), so every opcode is every mode.
//
// Coverage is counted from the bytes a case executes (after the fuzzer may
// have put its own input there), not from what was asked for.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "tests/vboard/reference_cpu/differential.h"

namespace ez8_reference {

// The first map less the 1Fh prefix, then all 256 cells of the second map
// (its empty cells are illegal instructions, which must trap alike).
inline constexpr int opcode_count = 255 + 256;

// Opcode index 0..opcode_count-1 as the map and the byte.
struct Opcode {
  bool second_page = false;
  uint8_t byte = 0;
};
Opcode opcode_at(int index);
// The opcode as a report names it: "3F", or "1F A2" in the second map.
std::string opcode_name(int index);

// The k-th case of the sweep: every opcode in the mixed form, then every
// opcode in the plain form, ... and round again.
Case sweep_case(std::mt19937_64& rng, int k);
// A case drawn at random from every opcode and form (the fuzz target).
Case drawn_case(std::mt19937_64& rng);

// Visits per opcode index, read from the case's own bytes.
struct Visits {
  std::array<std::array<int, operand_form_count>, opcode_count> count{};
  void add(const Case& c);
  int fewest() const;       // over every opcode and form
  int fewest_opcode() const;  // the index where fewest was found
  // "511 opcodes x 4 operand forms: each visited 12 to 12 times ..."
  std::string summary() const;
};

}  // namespace ez8_reference
