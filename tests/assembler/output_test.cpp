// Phase 9, the listing file, the object files and the error total.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assembly_fixture.h"
#include "pty_harness.h"

namespace mavek {
namespace {

using testing::assemble;
using testing::Upto;
using testing::captured_console;

TEST(Segments, OneTextPerOrgWithItsByteCount) {
  std::vector<std::string> source = {" ORG %1000", " NOP",     " DB %41", " JP %1234",
                                     " ORG %2000", " ORG %3000", " DB 1"};
  for (int i = 0; i < 300; ++i) source.push_back(" NOP");
  source.push_back(" ORG :LAST");
  source.push_back(":LAST EQU %4000");
  Assembly a = assemble(source);
  ASSERT_FALSE(a.stopped);
  EXPECT_EQ(a.segment_count, 4);
  EXPECT_EQ(a.segment_text[0], "100000050F418D1234");
  EXPECT_EQ(a.segment_text[1], "20000000");
  EXPECT_EQ(a.segment_text[2].substr(0, 10), "3000012D01");
  EXPECT_EQ(a.segment_text[2].size(), 8u + 2 * 301);
  EXPECT_EQ(a.segment_text[3], "40000000");  // read again after every name is known
}

TEST(Segments, FifthOrgStopsTheRun) {
  ::testing::internal::CaptureStdout();
  Assembly a = assemble({" ORG 1", " ORG 2", " ORG 3", " ORG 4", " NOP", " ORG 5"});
  std::string shown = captured_console();
  EXPECT_TRUE(a.stopped);
  // ＯＲＧは４個までしか使用できません。 in code page 932
  EXPECT_EQ(shown,
            "\x82n\x82q\x82" "f\x82\xCD\x82S\x8C\xC2\x82\xDC\x82\xC5\x82\xB5\x82\xA9\x8Eg\x97p"
            "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B\n");
}

TEST(Segments, CodeBeforeTheFirstOrgIsReported) {
  ::testing::internal::CaptureStdout();
  Assembly a = assemble({" NOP", " JP %1234", " ORG %1000", " NOP"});
  std::string shown = captured_console();
  EXPECT_EQ(a.segment_text[0], "100000010F");
  EXPECT_EQ(a.bytes_outside_segments, 4);
  EXPECT_EQ(shown, "4 byte(s) of code before the first ORG reach no object file\n");
}

struct OutputRun {
  harness::TempDir dir;
  Assembly a;
  std::string shown;
};

void write_outputs(OutputRun& run, const std::vector<std::string>& source) {
  ::testing::internal::CaptureStdout();
  run.a = assemble(source);
  run.a.output_base_name = run.dir.file("PROG");
  write_listing(run.a);
  write_object_files(run.a);
  report_totals(run.a);
  run.shown = captured_console();
}

TEST(Output, ListingLinesMarkersAndTotals) {
  OutputRun run;
  write_outputs(run, {" ORG %1000", ":L NOP\t' tab", " JR :L", " LD R16,#1", " FOO",
                      " CPCX %123,%456", " JP :NONE"});
  EXPECT_EQ(run.dir.read("PROG.LST"),
            "               \t ORG %1000\r\n"
            "1000 0F        \t:L NOP\t' tab\r\n"
            "1001 8BFD      \t JR :L\r\n"
            " ***ERROR(80)*** 1003 0C01      \t LD R16,#1\r\n"
            " ***ERROR(40)***                \t FOO\r\n"
            "1005 1FA8456123\t CPCX %123,%456\r\n"
            " ***ERROR(60)*** 100A 8D0000    \t JP :NONE\r\n"
            "\r\n"
            "Total Error(s)=3\r\n"
            "END ASSEMBLE\r\n"
            "\r\n");
  EXPECT_EQ(run.shown, "Total error(s)=3\n");
  EXPECT_EQ(run.dir.read("PROG.OJ1"), "1000000D0F8BFD0C011FA84561238D0000");
}

TEST(Output, OldObjectFilesGoFirst) {
  OutputRun run;
  for (const char* old : {"PROG.OJ1", "PROG.OJ2", "PROG.OJ3", "PROG.OJ4"}) run.dir.write(old, "old");
  write_outputs(run, {" ORG %1000", " NOP", " ORG %2000"});
  EXPECT_EQ(run.dir.read("PROG.OJ1"), "100000010F");
  EXPECT_EQ(run.dir.read("PROG.OJ2"), "20000000");
  EXPECT_FALSE(run.dir.exists("PROG.OJ3"));
  EXPECT_FALSE(run.dir.exists("PROG.OJ4"));

  OutputRun none;
  none.dir.write("PROG.OJ1", "old");
  write_outputs(none, {" NOP"});
  EXPECT_FALSE(none.dir.exists("PROG.OJ1"));
}

// A file that cannot be created or written is named on the console; the
// other files are written all the same.
TEST(Output, UnwritableFilesAreReported) {
  OutputRun run;
  ASSERT_EQ(symlink("/dev/full", run.dir.file("PROG.LST").c_str()), 0);  // no room to write
  ASSERT_EQ(mkdir(run.dir.file("PROG.OJ2").c_str(), 0755), 0);          // cannot be created
  run.dir.write("PROG.OJ2/KEEP", "");
  write_outputs(run, {" ORG %1000", " NOP", " ORG %2000", " NOP", " ORG %3000"});
  EXPECT_EQ(run.shown,
            "CANNOT WRITE " + run.dir.file("PROG.LST") + ": check the folder and the free space\n"
            "CANNOT WRITE " + run.dir.file("PROG.OJ2") + ": check the folder and the free space\n"
            "Total error(s)=0\n");
  EXPECT_EQ(run.dir.read("PROG.OJ1"), "100000010F");
  EXPECT_EQ(run.dir.read("PROG.OJ3"), "30000000");
}

}  // namespace
}  // namespace mavek
