// mavek, the assembler for the eZ8. The run sequence:
//   banner; source input; instruction table; phases 1 to 9; listing file;
//   object files; error total; "ASSEMBLE END".
// Every step works over the whole statement table before the next starts.
// A fatal condition (bad source, damaged table, a fifth ORG) has printed its
// message when the step returns, and the run ends there, writing nothing; one
// more line names the outputs of an earlier run that are left as they were.
// Every way of ending has exit status 0.
#include <memory>

#include "assembler/steps.h"
#include "layer/banner.h"
#include "layer/command_line.h"
#include "layer/console.h"

namespace {

using layer::console;
using layer::Ending;

constexpr std::string_view help =
    "Usage: mavek\n"
    "The eZ8 assembler. It asks for the source at its prompt\n"
    "  Sorce file name?(*.ASM or *.INC)\n"
    "and writes NAME.LST and NAME.OJ1 ... NAME.OJ4 beside the source. Answer\n"
    "NAME.ASM, or NAME.INC (a list of .ASM files, one a line); NAME.ASM/D also\n"
    "shows the tables after every phase. The answer may come from a pipe:\n"
    "  printf 'blink.asm\\n' | mavek\n"
    "The exit status is always 0: read the \"Total error(s)=\" line.\n"
    "Other arguments are ignored. See man mavek.\n";

constexpr void (*steps[])(mavek::Assembly&) = {
    mavek::source_input,          mavek::load_instruction_table, mavek::phase1_clean_lines,
    mavek::phase2_split_fields,   mavek::phase3_operand_kinds,   mavek::phase4_instruction_ids,
    mavek::phase5_lengths,        mavek::phase6_addresses_and_names, mavek::phase7_opcodes,
    mavek::phase8_operands,       mavek::phase9_segments,        mavek::write_listing,
    mavek::write_object_files,
};

}  // namespace

int main(int argc, char** argv) {
  layer::answer_help_or_version(argc, argv, "mavek", help);
  layer::show_banner(" MAVEK! Ver2.0 ");
  auto assembly = std::make_unique<mavek::Assembly>();
  for (auto step : steps) {
    step(*assembly);
    if (assembly->stopped) {
      mavek::report_files_not_replaced(*assembly);
      layer::end_program(0);
    }
  }
  layer::print_line_end(console);
  mavek::report_totals(*assembly);
  layer::print_text(console, "ASSEMBLE END", Ending::line_end);
  layer::print_line_end(console);
  layer::end_program(0);
}
