// The real mavek program, its answer given on standard input: console
// lines, the listing and object files, and the runs that stop early.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pty_harness.h"

namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string golden(const std::string& name) {
  return file_bytes(std::string(TEST_DATA_DIR) + "/golden/" + name);
}

// Code page 932 as the system's own iconv reads it, so the Japanese titles
// are checked against their readable form and not against our own bytes.
std::string cp932_to_utf8(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = bytes;
  std::string out(bytes.size() * 3 + 16, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t from_left = in.size(), to_left = out.size();
  EXPECT_NE(iconv(cd, &from, &from_left, &to, &to_left), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - to_left);
  return out;
}

const std::string banner =
    "---------------\n MAVEK! Ver2.0 \n---------------\n";

// Standard input and output are pipes, and the locale is UTF-8 unless env
// says otherwise.
harness::RunResult mavek(const harness::TempDir& dir, const std::string& answer,
                         const std::vector<std::string>& env = {}) {
  return harness::run_with_stdin(MAVEK_PATH, answer + "\n", dir.path(), 20000, env);
}

// What follows the prompt line: the prompt, the answer shown after it (as
// typed) and its line end.
std::string after_prompt(const std::string& output) {
  const std::string prompt = "Sorce file name?(*.ASM or *.INC) ";
  size_t at = output.find(prompt);
  EXPECT_NE(at, std::string::npos) << output;
  size_t end = output.find('\n', at);
  return end == std::string::npos ? output : output.substr(end + 1);
}

TEST(MavekRun, WorkedExampleGivesTheListingAndObjectBytes) {
  harness::TempDir dir;
  dir.write("short.asm", golden("SHORT.ASM"));
  harness::RunResult run = mavek(dir, "short.asm");
  EXPECT_EQ(run.status, 0);
  std::string shown = run.output;
  EXPECT_EQ(shown.find(banner), 0u) << shown;
  EXPECT_NE(shown.find("Sorce file name?(*.ASM or *.INC) short.asm\n"), std::string::npos);
  EXPECT_EQ(after_prompt(shown),
            "Source file = SHORT.ASM\n\nTotal error(s)=0\nASSEMBLE END\n\n");
  EXPECT_EQ(dir.read("SHORT.LST"), golden("SHORT.LST"));
  EXPECT_EQ(dir.read("SHORT.OJ1"), golden("SHORT.OJ1"));
  EXPECT_FALSE(dir.exists("SHORT.OJ2"));
}

// Output to a pipe is plain text: the Japanese titles in the locale's
// characters (UTF-8 here, the code page 932 bytes unchanged under LANG=C)
// and LF line ends.
TEST(MavekRun, DebugSwitchDumpsEveryStep) {
  harness::TempDir dir;
  dir.write("LOOP.ASM", golden("LOOP.ASM"));
  harness::RunResult run = mavek(dir, "loop.asm/d");
  EXPECT_EQ(run.status, 0);
  harness::RunResult c_locale = mavek(dir, "loop.asm/d", {"LANG=C"});
  EXPECT_EQ(c_locale.output.find('\r'), std::string::npos);
  EXPECT_EQ(cp932_to_utf8(c_locale.output), run.output);
  std::string shown = after_prompt(run.output);
  const std::string first = "Source file = LOOP.ASM\n";
  ASSERT_EQ(shown.substr(0, first.size()), first);
  shown.erase(0, first.size());
  // The instruction table's dump: one line per row, between two titles.
  size_t table = shown.find("#命令規則読込\n");
  size_t phase1 = shown.find("#フェーズ１");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(phase1, std::string::npos);
  std::string rows = shown.substr(table, phase1 - table);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 206);
  EXPECT_NE(rows.find("\n0: 0\n1:ORG 0\n"), std::string::npos);
  EXPECT_NE(rows.find("\n10:BRK 1\n"), std::string::npos);
  EXPECT_NE(rows.find("\n204:BSET 2\n"), std::string::npos);
  shown.erase(table, phase1 - table);
  EXPECT_EQ(shown, golden("LOOP.DUMP"));
}

TEST(MavekRun, ErrorsAreListedAndCounted) {
  harness::TempDir dir;
  dir.write("BAD.ASM", " FOO\n JP :NONE\n LD R16,#1\n");
  harness::RunResult run = mavek(dir, "BAD.ASM");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(after_prompt(run.output),
            "Source file = BAD.ASM\n"
            "5 byte(s) of code before the first ORG reach no object file\n"
            "\nTotal error(s)=3\nASSEMBLE END\n\n");
  EXPECT_NE(dir.read("BAD.LST").find("Total Error(s)=3\r\n"), std::string::npos);
}

// The runs that stop: a refused source, a fifth ORG, too many lines, a
// missing file in a list. Each ends with status 0, writes no file at all and
// names the outputs of an earlier run that it left as they were.
TEST(MavekRun, StopsWriteNothingAndNameWhatIsLeft) {
  std::string many;
  for (int i = 0; i < 5001; ++i) many += " NOP\n";
  const std::string left = "No file written; left from an earlier run: P.LST P.OJ1 P.OJ3\n";
  struct Case {
    std::string answer, source;
    bool old_files;
    std::string after_prompt;
  };
  const Case cases[] = {
      {"P.ASM", "", true, "Source file = P.ASM\n\nSOURCEFILE IS INVALED\n\n" + left},
      {"P.ASM", "", false, "Source file = P.ASM\n\nSOURCEFILE IS INVALED\n\n"},
      {"P.ASM", " ORG 1\n ORG 2\n ORG 3\n ORG 4\n ORG 5\n", true,
       "Source file = P.ASM\nＯＲＧは４個までしか使用できません。\n" + left},
      {"P.ASM", many, true,
       "Source file = P.ASM\n\nSOURCE IS TOO LONG: more than 5000 lines in all; shorten it or split "
       "the program\n\n" + left},
      {"P.INC", " NOP\n", true,
       "Source file = P.ASM\nSource file = GONE.ASM\n\nSOURCEFILE IS INVALED\n\n" + left},
      // Another name's outputs are not this source's.
      {"Q.TXT", "", true, "Source file = Q.TXT\n\nSOURCEFILE IS INVALED\n\n"},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    dir.write("P.ASM", c.source);
    dir.write("P.INC", "P.ASM\nGONE.ASM\n");
    if (c.old_files) {
      for (const char* old : {"P.LST", "P.OJ1", "P.OJ3", "Q.LST"}) dir.write(old, "old");
    }
    harness::RunResult run = mavek(dir, c.answer);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(after_prompt(run.output), c.after_prompt);
    EXPECT_EQ(dir.read("P.LST"), c.old_files ? "old" : "");
    EXPECT_EQ(dir.read("P.OJ1"), c.old_files ? "old" : "");
  }
}

TEST(MavekRun, ExamplesAssembleWithoutErrors) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".ASM") continue;
    ++examples;
    harness::TempDir dir;
    std::string name = entry.path().filename().string();
    dir.write(name, file_bytes(entry.path().string()));
    harness::RunResult run = mavek(dir, name);
    EXPECT_NE(run.output.find("Total error(s)=0\n"), std::string::npos) << name;
    std::string object = dir.read(name.substr(0, name.size() - 4) + ".OJ1");
    EXPECT_GE(object.substr(0, 4), "1000") << name;  // the writer refuses lower pages
  }
  EXPECT_GE(examples, 2);
}

}  // namespace
