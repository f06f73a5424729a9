// Source input: the typed answer, .ASM files, .INC lists and every way a
// source can be refused.
#include <gtest/gtest.h>

#include "assembler/dump.h"
#include "assembly_fixture.h"
#include "assembler/steps.h"
#include "layer/text.h"
#include "pty_harness.h"

namespace mavek {
namespace {

using testing::captured_console;

const std::string invalid = "\nSOURCEFILE IS INVALED\n\n";

struct Input {
  Assembly a;
  std::string shown;
};

Input take(std::string_view answer) {
  Input in;
  ::testing::internal::CaptureStdout();
  take_source_answer(in.a, answer);
  in.shown = captured_console();
  return in;
}

// The typed name is upper-cased; a file stored in lower case is found all
// the same, and the output files land beside it under upper-case names.
TEST(SourceInput, AsmFileWithDebugSwitch) {
  harness::TempDir dir;
  dir.write("prog.asm", "  LD R1,#5\r\n\r\n NOP");
  std::string typed = dir.file("prog.asm/d");
  std::string name = layer::upper_text(dir.file("prog.asm"));
  Input in = take(typed);
  ASSERT_FALSE(in.a.stopped);
  EXPECT_TRUE(in.a.debug);
  EXPECT_EQ(in.a.source_name, name);
  EXPECT_EQ(in.a.output_base_name, dir.file("PROG"));
  ASSERT_EQ(in.a.lines.size(), 3u);
  EXPECT_EQ(in.a.lines[2].source_text, " NOP");
  EXPECT_EQ(in.a.lines[2].working_text, " NOP");
  EXPECT_EQ(in.shown, "Source file = " + name + "\n" + std::string(title::source_input) +
                          "\n0:  LD R1,#5\n1:\n2: NOP\n");
}

TEST(SourceInput, IncListReadsItsFilesAsOneSource) {
  harness::TempDir dir;
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += " NOP\n";
  dir.write("A.ASM", ten);
  dir.write("B.ASM", " HALT\n");
  dir.write("ALL.INC", dir.file("A.ASM") + "\n" + dir.file("B.ASM") + "\n" + dir.file("A.ASM"));
  Input in = take(dir.file("ALL.INC"));
  ASSERT_FALSE(in.a.stopped);
  EXPECT_FALSE(in.a.debug);
  ASSERT_EQ(in.a.lines.size(), 21u);
  EXPECT_EQ(in.a.lines[10].source_text, " HALT");
  EXPECT_EQ(in.a.output_base_name, dir.file("ALL"));
  EXPECT_EQ(in.shown, "Source file = " + dir.file("A.ASM") + "\nSource file = " +
                          dir.file("B.ASM") + "\nSource file = " + dir.file("A.ASM") + "\n");
}

TEST(SourceInput, RefusedSources) {
  harness::TempDir dir;
  dir.write("GOOD.ASM", " NOP\n");
  dir.write("EMPTY.ASM", "");
  dir.write("GAP.INC", dir.file("GOOD.ASM") + "\n\n");
  dir.write("LOST.INC", dir.file("NONE.ASM") + "\n");
  dir.write("EMPTY.INC", "");
  // A NUL byte would cut the name short: GOOD.ASM would be read, and the
  // output files named after the source would replace it.
  const std::string cut = std::string("\0X.ASM", 6);
  dir.write("CUT.INC", dir.file("GOOD.ASM") + cut + "\n");
  const std::string d = layer::upper_text(dir.path());
  struct Case {
    std::string answer;
    std::string shown;
  };
  const Case cases[] = {
      {"PROG.ASM/D/D", "Source file = PROG.ASM/D\n" + invalid},
      {"/D", "Source file = \n" + invalid},
      {dir.file("GOOD.ASM /D"), "Source file = " + d + "/GOOD.ASM \n" + invalid},
      {dir.file("GOOD.TXT"), "Source file = " + d + "/GOOD.TXT\n" + invalid},
      {dir.file("NONE.ASM"), "Source file = " + d + "/NONE.ASM\n" + invalid},
      {dir.file("EMPTY.ASM"), "Source file = " + d + "/EMPTY.ASM\n" + invalid},
      {dir.file("NONE.INC"), invalid},
      {dir.file("EMPTY.INC"), invalid},
      {dir.file("GAP.INC"), "Source file = " + dir.file("GOOD.ASM") + "\nSource file = \n" + invalid},
      {dir.file("LOST.INC"), "Source file = " + dir.file("NONE.ASM") + "\n" + invalid},
      {dir.file("GOOD.ASM") + cut, "Source file = " + d + "/GOOD.ASM" + cut + "\n" + invalid},
      {dir.file("CUT.INC"), "Source file = " + dir.file("GOOD.ASM") + cut + "\n" + invalid},
      {dir.file("GAP.INC") + std::string("\0X.INC", 6), invalid},
  };
  for (const Case& c : cases) {
    Input in = take(c.answer);
    EXPECT_TRUE(in.a.stopped) << c.answer;
    EXPECT_EQ(in.shown, c.shown) << c.answer;
  }
  Input after = take(dir.file("GOOD.ASM"));  // no file was left open by the refusals
  EXPECT_FALSE(after.a.stopped);
}

TEST(SourceInput, AtMost5000Lines) {
  harness::TempDir dir;
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "\n";
  dir.write("FULL.ASM", lines);
  dir.write("OVER.INC", dir.file("FULL.ASM") + "\n" + dir.file("ONE.ASM"));
  dir.write("ONE.ASM", " NOP");
  Input full = take(dir.file("FULL.ASM"));
  EXPECT_FALSE(full.a.stopped);
  EXPECT_EQ(full.a.lines.size(), 5000u);

  Input over = take(dir.file("OVER.INC"));
  EXPECT_TRUE(over.a.stopped);
  EXPECT_TRUE(over.a.lines.empty());
  EXPECT_NE(over.shown.find("\nSOURCE IS TOO LONG: more than 5000 lines"), std::string::npos);
}

}  // namespace
}  // namespace mavek
