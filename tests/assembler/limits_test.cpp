// The real mavek program with a source far beyond any hand-written one: a
// line of a megabyte is assembled like any other.
#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

TEST(MavekLimits, AMegabyteLineIsAssembledAndListed) {
  // A label of a megabyte less its colon and " NOP", and a branch to it.
  const std::string name(1048576 - 5, 'L');
  const std::string long_line = ":" + name + " NOP";
  ASSERT_EQ(long_line.size(), 1048576u);
  harness::TempDir dir;
  dir.write("LONG.ASM", " ORG %1000\r\n" + long_line + "\r\n JR :" + name + "\r\n");
  harness::RunResult run = harness::run_with_stdin(MAVEK_PATH, "long.asm\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Total error(s)=0\nASSEMBLE END"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("LONG.OJ1"), "100000030F8BFD");
  std::string listing = dir.read("LONG.LST");
  EXPECT_NE(listing.find("1000 0F        \t" + long_line + "\r\n"), std::string::npos);
  EXPECT_NE(listing.find("1001 8BFD      \t JR :" + name + "\r\n"), std::string::npos);
}

}  // namespace
