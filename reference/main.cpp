// instruction_reference: writes the instruction reference (Markdown) to the
// file named on the command line, or to standard output. Ends with status 1,
// writing nothing, when an example does not assemble as the reference says.
#include <cstdio>
#include <fstream>

#include "reference/instruction_reference.h"

int main(int argc, char** argv) {
  reference::Reference made = reference::instruction_reference();
  for (const std::string& problem : made.problems) std::fprintf(stderr, "instruction_reference: %s\n", problem.c_str());
  if (!made.problems.empty()) return 1;
  if (argc < 2) {
    std::fwrite(made.text.data(), 1, made.text.size(), stdout);
    return 0;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << made.text;
  out.close();
  if (out) return 0;
  std::fprintf(stderr, "instruction_reference: cannot write %s\n", argv[1]);
  return 1;
}
