// --help and --version: the only things the programs take from their command
// line. Every other argument is ignored; the programs ask for what they need
// at their prompts.
#pragma once

#include <string_view>

namespace layer {

// When an argument is --help or --version, prints the help text or the
// line "NAME (ez8tools) VERSION" on standard output and ends the process
// with status 0, before the console is touched (no banner, no raw mode).
// Otherwise returns and the program runs as usual.
void answer_help_or_version(int argc, char** argv, std::string_view name, std::string_view help);

}  // namespace layer
