// The README's "Buttons, switches and a knob", taken from the README
// itself: the example's commands print what is shown, the CI step passes
// and fails on a scenario that does not hold, and the default board it
// describes is the one vboard has built in.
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

const char* section = "### Buttons, switches and a knob";

// The indented block after the first line of the section holding `after`.
std::vector<std::string> block(const std::string& after, size_t indent) {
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

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string folder_of(const std::string& program) { return program.substr(0, program.find_last_of('/')); }

int shell(const harness::TempDir& dir, const std::string& script, std::string& out) {
  dir.write("step.sh", script);
  std::string command = "cd '" + dir.path() + "' && PATH='" + folder_of(MAVEK_PATH) + ":" + folder_of(VBOARD_PATH) +
                        ":'\"$PATH\" timeout 120 sh -e step.sh > step.out 2>&1";
  int status = std::system(command.c_str());
  out = dir.read("step.out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copy_examples(const harness::TempDir& dir) {
  for (std::string name : {"BUTTON.ASM", "BUTTON.SCN", "KNOB.ASM", "KNOB.SCN"})
    dir.write(name, slurp(std::string(EXAMPLES_DIR) + "/" + name));
}

TEST(ButtonsSection, TheCommandsPrintWhatTheReadmeShows) {
  harness::TempDir dir;
  copy_examples(dir);
  std::string script, shown;
  for (const std::string& line : block("In a folder", 4)) {
    if (line.substr(0, 2) == "$ ") script += line.substr(2) + "\n";
    else shown += line + "\n";
  }
  ASSERT_NE(script.find("--scenario BUTTON.SCN"), std::string::npos) << script;
  std::string out;
  EXPECT_EQ(shell(dir, script, out), 0) << out;
  EXPECT_EQ(out, shown);
}

TEST(ButtonsSection, TheCiStepPassesAndCatchesAScenarioThatFails) {
  std::string script;
  for (const std::string& line : block("- name: ", 8)) script += line + "\n";
  ASSERT_NE(script.find("KNOB.SCN"), std::string::npos) << script;
  harness::TempDir dir;
  copy_examples(dir);
  std::string out;
  EXPECT_EQ(shell(dir, script, out), 0) << out;
  harness::TempDir wrong;
  copy_examples(wrong);
  wrong.write("KNOB.SCN", "at 150ms\nexpect uart \"513\\n\"\n");
  EXPECT_EQ(shell(wrong, script, out), 1);
  EXPECT_EQ(out, "KNOB.SCN:2: expected uart \"513\\n\", got \"512\\n\"\n");
}

// The file the README points at is what vboard runs without --board, and
// the table's parts are in it.
TEST(ButtonsSection, TheDefaultBoardFileIsTheBuiltInOne) {
  harness::TempDir dir;
  copy_examples(dir);
  dir.write("same.board", slurp(std::string(SOURCE_DIR) + "/examples/boards/default.board"));
  dir.write("press.scn", "at 300ms\npress B2\npress B1\ntoggle SW1\nset KNOB 0.5\nexpect pin PD7 0\nexpect pin PE0 0\n");
  std::string out;
  for (std::string board : {"", " --board same.board"})
    EXPECT_EQ(shell(dir, "printf 'knob.asm\\n' | mavek > /dev/null\nvboard --load KNOB --scenario press.scn" + board + "\n",
                    out), 0)
        << out;
}

}  // namespace
