// The README's "Parts on the buses", taken from the README itself: the
// examples' commands, run in a folder with the examples, print what is
// shown (the boot count goes on across runs through the EEPROM's file).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/docs/readme.h"
#include "tests/harness/pty_harness.h"

namespace {

const char* section = "### Parts on the buses: an EEPROM, a clock, an LCD and digits";

// The indented block after the first line of the section holding `after`.
std::vector<std::string> block(const std::string& after) {
  std::vector<std::string> lines = readme_lines();
  size_t i = 0;
  while (i < lines.size() && lines[i] != section) ++i;
  while (i < lines.size() && lines[i].find(after) == std::string::npos) ++i;
  EXPECT_LT(i, lines.size()) << "README has no " << after << " in " << section;
  while (i < lines.size() && lines[i].substr(0, 4) != "    ") ++i;
  std::vector<std::string> found;
  for (; i < lines.size() && lines[i].substr(0, 4) == "    "; ++i) found.push_back(lines[i].substr(4));
  return found;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string folder_of(const std::string& program) { return program.substr(0, program.find_last_of('/')); }

TEST(BusPartsSection, TheCommandsPrintWhatTheReadmeShows) {
  harness::TempDir dir;
  for (std::string name : {"BOOT.ASM", "BOOT.SCN", "CLOCK.ASM", "CLOCK.SCN", "HELLO.ASM", "HELLO.SCN", "SEVEN.ASM", "SEVEN.SCN",
                           "SPIROM.ASM", "SPIROM.SCN"})
    dir.write(name, slurp(std::string(EXAMPLES_DIR) + "/" + name));
  std::string script = "mkdir boards\n", shown;
  for (std::string board : {"eeprom.board", "clock.board", "lcd.board", "seven.board", "spirom.board"})
    dir.write(board, slurp(std::string(EXAMPLES_DIR) + "/boards/" + board)), script += "mv " + board + " boards/\n";
  for (const std::string& line : block("In a folder")) {
    if (line.substr(0, 2) == "$ ") script += line.substr(2) + "\n";
    else shown += line + "\n";
  }
  ASSERT_NE(script.find("--scenario CLOCK.SCN"), std::string::npos) << script;
  dir.write("step.sh", script);
  std::string command = "cd '" + dir.path() + "' && PATH='" + folder_of(MAVEK_PATH) + ":" + folder_of(VBOARD_PATH) +
                        ":'\"$PATH\" timeout 120 sh -e step.sh > step.out 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << dir.read("step.out");
  EXPECT_EQ(dir.read("step.out"), shown);
}

}  // namespace
