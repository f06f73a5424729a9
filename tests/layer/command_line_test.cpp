// --help and --version on every program: a short text, status 0, and no
// banner or prompt; any other argument is still ignored.
#include <gtest/gtest.h>

#include <string>

#include "pty_harness.h"

namespace {

using harness::PtyProgram;

struct Program {
  const char* path;
  const char* name;
  const char* help_start;
};

const Program programs[] = {
    {MAVEK_PATH, "mavek", "Usage: mavek\r\n"},
    {TIBEL_PATH, "tibel", "Usage: tibel\r\n"},
    {SUNAP_PATH, "sunap", "Usage: sunap\r\n"},
    {VBOARD_PATH, "vboard", "usage: vboard "},
};

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
  for (const Program& p : programs) {
    PtyProgram help(p.path, {"--help"});
    EXPECT_EQ(help.wait_exit(), 0) << p.name;
    EXPECT_EQ(help.output().find(p.help_start), 0u) << help.output();
    EXPECT_EQ(help.output().find("-----"), std::string::npos) << p.name << ": no banner";

    PtyProgram version(p.path, {"--version"});
    EXPECT_EQ(version.wait_exit(), 0) << p.name;
    EXPECT_EQ(version.output(), std::string(p.name) + " (ez8tools) " EZ8_VERSION "\r\n");
  }
}

TEST(CommandLine, OtherArgumentsAreIgnored) {
  PtyProgram mavek(MAVEK_PATH, {"blink.asm", "-v"});
  EXPECT_TRUE(mavek.wait_for("Sorce file name?(*.ASM or *.INC) ")) << mavek.output();
}

}  // namespace
