// Output files are written whole, under file number 1, in one piece each.
#include "assembler/output_file.h"

#include <filesystem>
#include <system_error>

#include "assembler/steps.h"
#include "layer/console.h"
#include "layer/files.h"
#include "layer/text.h"

namespace mavek {

std::string output_name(const Assembly& a, std::string_view extension) {
  return a.output_base_name + std::string(extension);
}

void write_output_file(const std::string& name, std::string_view text, layer::Ending ending) {
  constexpr int number = 1;
  bool written = layer::open_file(name, layer::Mode::output, number) == 0;
  if (written) {
    layer::print_text(number, text, ending);
    written = layer::close_file(number) == 0;
  }
  if (!written) {
    layer::print_text(layer::console, "CANNOT WRITE " + name + ": check the folder and the free space",
                      layer::Ending::line_end);
  }
}

// A stopped run writes nothing, so the files of an earlier run still stand
// beside the source; flashing such an object file would write the old
// program. Nothing is deleted: they may be all the user has.
void report_files_not_replaced(const Assembly& a) {
  std::string extension = layer::right_text(a.source_name, 4);
  if (a.output_base_name.empty() || (extension != ".ASM" && extension != ".INC")) return;
  std::string names;
  for (std::string_view output : {".LST", ".OJ1", ".OJ2", ".OJ3", ".OJ4"}) {
    std::string name = output_name(a, output);
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(name), error)) names += " " + name;
  }
  if (names.empty()) return;
  layer::print_text(layer::console,
                    "No file written; left from an earlier run:" + names,
                    layer::Ending::line_end);
}

}  // namespace mavek
