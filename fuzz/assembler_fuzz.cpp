// Any bytes as a source file: every step from the instruction table to the
// listing and object texts must finish without a crash, keep the table's
// invariants and produce well-formed texts. Nothing reaches a file.
#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "assembler/steps.h"
#include "layer/file_table.h"
#include "layer/platform.h"

namespace {

// The lines of the data by the reading rule of source files.
void read_source(mavek::Assembly& a, std::string_view data) {
  // no reserve: nothing holds an entry while the table fills here
  size_t position = 0;
  bool met_end = false;
  while (!met_end && position < data.size() && a.lines.size() < mavek::statement_capacity) {
    mavek::Statement& s = a.lines.emplace_back();
    s.source_text = layer::detail::next_line(data, position, met_end);
    s.working_text = s.source_text;
  }
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// An object text: start, size, then exactly size data bytes, all in
// upper-case hex digits.
bool well_formed_object(std::string_view text) {
  if (text.size() < 8) return false;
  for (char c : text) {
    if (!is_hex(c)) return false;
  }
  unsigned long size = std::strtoul(std::string(text.substr(4, 4)).c_str(), nullptr, 16);
  return text.size() == 8 + 2 * size;
}

void check(mavek::Assembly& a) {
  for (const mavek::Statement& s : a.lines) {
    if (s.length > 5 || (s.instruction_id != mavek::no_instruction &&
                         s.instruction_id >= a.row_count)) {
      std::abort();
    }
  }
  for (int k = 0; k < a.segment_count; ++k) {
    if (!well_formed_object(a.segment_text[static_cast<size_t>(k)])) std::abort();
  }
  std::string_view ending = "END ASSEMBLE\r\n";
  if (!a.listing_text.ends_with(ending)) std::abort();
}

}  // namespace

// The steps print through the layer, and the layer's console start sets
// signal handlers of its own (Ctrl+C would end the run through exit, which
// libFuzzer records as a crash; a crash signal would end it unrecorded) and
// makes a terminal on stdin raw. So the console starts here, once, with
// stdin away from the terminal, and every handler is put back as it was:
// libFuzzer sets its own afterwards.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::array<struct sigaction, NSIG> before{};
  for (int s = 1; s < NSIG; ++s) sigaction(s, nullptr, &before[static_cast<size_t>(s)]);
  if (std::freopen("/dev/null", "r", stdin)) layer::platform::console_start();
  for (int s = 1; s < NSIG; ++s) sigaction(s, &before[static_cast<size_t>(s)], nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mavek::Assembly a;
  read_source(a, std::string_view(reinterpret_cast<const char*>(data), size));
  if (a.lines.empty()) return 0;
  for (auto step : {mavek::load_instruction_table, mavek::phase1_clean_lines,
                    mavek::phase2_split_fields, mavek::phase3_operand_kinds,
                    mavek::phase4_instruction_ids, mavek::phase5_lengths,
                    mavek::phase6_addresses_and_names, mavek::phase7_opcodes,
                    mavek::phase8_operands, mavek::phase9_segments, mavek::build_listing}) {
    step(a);
    if (a.stopped) return 0;
  }
  check(a);
  return 0;
}
