#include "layer/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace layer {

void answer_help_or_version(int argc, char** argv, std::string_view name, std::string_view help) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string text;
    if (arg == "--help") text = help;
    if (arg == "--version") text = std::string(name) + " (ez8tools) " EZ8_VERSION "\n";
    if (text.empty()) continue;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::exit(0);
  }
}

}  // namespace layer
