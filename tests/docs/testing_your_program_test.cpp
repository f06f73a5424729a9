// The README's "Testing your program", taken from the README itself: its
// commands, run as shown in a folder with the examples, print what is
// shown; the CI job's shell step passes; and both catch a program that
// sends the wrong bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_harness.h"
#include "tests/docs/readme.h"

namespace {

// The indented code block that follows the line `after` in the section
// `section` (with its indentation taken off).
std::vector<std::string> block(const std::string& section, const std::string& after, size_t indent) {
  std::vector<std::string> lines = readme_lines();
  size_t i = 0;
  while (i < lines.size() && lines[i] != section) ++i;
  while (i < lines.size() && lines[i].find(after) == std::string::npos) ++i;
  EXPECT_LT(i, lines.size()) << "README has no " << after << " in " << section;
  while (i < lines.size() && lines[i].substr(0, indent) != std::string(indent, ' ')) ++i;
  std::vector<std::string> found;
  for (; i < lines.size() && lines[i].substr(0, indent) == std::string(indent, ' '); ++i)
    found.push_back(lines[i].substr(indent));
  return found;
}

std::string folder_of(const std::string& program) { return program.substr(0, program.find_last_of('/')); }

// Runs a shell script in dir with the built mavek and vboard on the PATH:
// its exit status, and standard output in out.
int shell(const harness::TempDir& dir, const std::string& script, std::string& out) {
  dir.write("step.sh", script);
  std::string command = "cd '" + dir.path() + "' && PATH='" + folder_of(MAVEK_PATH) + ":" + folder_of(VBOARD_PATH) +
                        ":'\"$PATH\" timeout 120 sh -e step.sh > step.out 2>&1";
  int status = std::system(command.c_str());
  out = dir.read("step.out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copy_examples(const harness::TempDir& dir) {
  for (std::string name : {"UPPER.ASM", "UPPER.IN", "UPPER.OUT"}) {
    std::ifstream in(std::string(EXAMPLES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    dir.write(name, bytes.str());
  }
}

const char* section = "### Testing your program";

// The "$ " lines are the commands; the others are what they print.
TEST(TestingYourProgram, TheCommandsPrintWhatTheReadmeShows) {
  harness::TempDir dir;
  copy_examples(dir);
  std::string script, shown;
  for (const std::string& line : block(section, "In a folder with the examples", 4)) {
    if (line.substr(0, 2) == "$ ") script += line.substr(2) + "\n";
    else shown += line + "\n";
  }
  ASSERT_NE(script.find("vboard --load UPPER"), std::string::npos) << script;
  std::string out;
  EXPECT_EQ(shell(dir, script, out), 0) << out;
  EXPECT_EQ(out, shown);
  EXPECT_EQ(dir.read("upper.txt"), dir.read("UPPER.OUT"));
}

// The CI step's script passes, and fails when the program sends something
// else than expected.
TEST(TestingYourProgram, TheCiStepPassesAndCatchesAWrongOutput) {
  std::string script;
  for (const std::string& line : block(section, "- name: ", 8)) script += line + "\n";
  ASSERT_NE(script.find("diff UPPER.OUT"), std::string::npos) << script;
  harness::TempDir dir;
  copy_examples(dir);
  std::string out;
  EXPECT_EQ(shell(dir, script, out), 0) << out;
  harness::TempDir wrong;
  copy_examples(wrong);
  wrong.write("UPPER.OUT", "READY\nHELLO, BOARD?\n");
  EXPECT_NE(shell(wrong, script, out), 0);
  EXPECT_NE(out.find("HELLO, BOARD?"), std::string::npos) << out;  // diff shows it
}

// mavek ends with status 0 whatever it found; the CI step still stops at an
// assembly error, reading the console's error total, and its log shows the
// listing's line with the error.
TEST(TestingYourProgram, TheCiStepStopsAtAnAssemblyError) {
  std::string script;
  for (const std::string& line : block(section, "- name: ", 8)) script += line + "\n";
  harness::TempDir dir;
  copy_examples(dir);
  std::string source = dir.read("UPPER.ASM");
  size_t at = source.find("        SUB     %E0,#%20");
  ASSERT_NE(at, std::string::npos);
  dir.write("UPPER.ASM", source.replace(at, 24, "        SUB     R0,%20  "));  // not a form: error 40
  std::string out;
  EXPECT_NE(shell(dir, script, out), 0) << out;
  EXPECT_NE(out.find("***ERROR(40)***"), std::string::npos) << out;
  EXPECT_EQ(out.find("vboard:"), std::string::npos) << "the board should not have run: " << out;
}

}  // namespace
