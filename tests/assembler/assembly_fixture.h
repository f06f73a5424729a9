// Builds a small Assembly straight from source lines (no files, no console
// question) and runs the steps up to a given one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "assembler/assembly.h"
#include "assembler/steps.h"

namespace mavek::testing {

enum class Upto { phase3, phase5, phase6_names, phase6, phase8, phase9 };

inline Assembly assemble(const std::vector<std::string>& source, Upto upto = Upto::phase9) {
  Assembly a;
  for (const std::string& line : source) {
    Statement& s = a.lines.emplace_back();
    s.source_text = line;
    s.working_text = line;
  }
  load_instruction_table(a);
  phase1_clean_lines(a);
  phase2_split_fields(a);
  phase3_operand_kinds(a);
  if (upto == Upto::phase3) return a;
  phase4_instruction_ids(a);
  phase5_lengths(a);
  if (upto == Upto::phase5) return a;
  if (upto == Upto::phase6_names) {
    assign_addresses_and_names(a);
    return a;
  }
  phase6_addresses_and_names(a);
  if (upto == Upto::phase6) return a;
  phase7_opcodes(a);
  phase8_operands(a);
  if (upto == Upto::phase8) return a;
  phase9_segments(a);
  return a;
}

// What the steps printed on the console since CaptureStdout, with LF line
// ends: a captured console is a file, which gets LF on Linux and CR LF on
// Windows.
inline std::string captured_console() {
  std::string shown = ::testing::internal::GetCapturedStdout();
  for (size_t at = 0; (at = shown.find("\r\n", at)) != std::string::npos;) shown.erase(at, 1);
  return shown;
}

// The code bytes of a line as hex pairs separated by blanks: "8B FE".
inline std::string code_of(const Statement& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t b = 0; b < s.length; ++b) {
    if (b > 0) out += ' ';
    out += digits[s.code[b] >> 4];
    out += digits[s.code[b] & 15];
  }
  return out;
}

}  // namespace mavek::testing
