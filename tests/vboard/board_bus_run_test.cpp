// The examples on the I2C bus run from their scenarios, through the vboard
// program as a CI job runs them: BOOT counts its boots across runs in its
// EEPROM's file (and a failed `expect eeprom` is status 1 with its line),
// CLOCK prints the time its clock counts, HELLO writes on its LCD, SEVEN
// counts on its digits, SPIROM counts its runs in an EEPROM on the SPI bus.
// On a terminal the board's console shows the LCD and the digits below its
// status line; a trace holds the I2C bus's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_harness.h"

namespace {

using Result = harness::SplitRun;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An example assembled in a folder of its own with its board and scenario.
struct Example {
  harness::TempDir dir;
  std::string name, board;
  Example(const std::string& name, const std::string& board) : name(name), board(board) {
    for (std::string file : {name + ".ASM", name + ".SCN", "boards/" + board})
      dir.write(file.substr(file.find('/') + 1), slurp(EXAMPLES_DIR "/" + file));
    auto mavek = harness::run_with_stdin(MAVEK_PATH, name + ".ASM\n", dir.path());
    EXPECT_NE(mavek.output.find("Total error(s)=0"), std::string::npos) << mavek.output;
  }
  Result run(const std::string& scenario, const std::string& more = "") {
    return harness::run_split(dir, "timeout 60 " VBOARD_PATH " --board " + board + " --load " + name +
                                       " --uart-stdio --timeout 30 --scenario " + scenario + more + " < /dev/null");
  }
};

TEST(BusExamples, BootCountsItsBootsInItsEepromsFile) {
  Example boot("BOOT", "eeprom.board");
  auto run = [&](const std::string& scenario) { return boot.run(scenario); };
  harness::TempDir& dir = boot.dir;
  for (int boot = 1; boot <= 3; ++boot) {
    Result r = run("BOOT.SCN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "BOOT " + std::to_string(boot) + " EZ8\n");
    EXPECT_EQ(r.err, "");
  }
  std::string kept = dir.read("BOOT.EEP");
  ASSERT_EQ(kept.size(), 256u);
  EXPECT_EQ(kept.substr(0, 1), "\x03");
  EXPECT_EQ(kept.substr(0x10, 4), "EZ8\xFF");
  dir.write("wrong.scn", "wait \"EZ8\" within 100ms\nexpect eeprom E1 0x00 09\n");
  Result r = run("wrong.scn");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wrong.scn:2: expected eeprom E1 0x00 09, got 04\n");
}

TEST(BusExamples, SpiromCountsItsRunsInItsSpiEepromsFile) {
  Example spirom("SPIROM", "spirom.board");
  for (int run = 1; run <= 2; ++run) {
    Result r = spirom.run("SPIROM.SCN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "SPIROM " + std::to_string(run) + " EZ8\n");
    EXPECT_EQ(r.err, "");
  }
  std::string kept = spirom.dir.read("SPIROM.EEP");
  ASSERT_EQ(kept.size(), 8192u);
  EXPECT_EQ(kept.substr(0, 2), "\x02\xFF");
  spirom.dir.write("wrong.scn", "wait \"EZ8\" within 100ms\nexpect eeprom R1 0x00 07\n");
  Result r = spirom.run("wrong.scn");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wrong.scn:2: expected eeprom R1 0x00 07, got 03\n");
}

TEST(BusExamples, HelloWritesOnTheLcdReadingItsBusyFlag) {
  Example hello("HELLO", "lcd.board");
  Result r = hello.run("HELLO.SCN");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  hello.dir.write("wrong.scn", "at 300ms\nexpect lcd D1 \"HELLO|EZ8 41\"\n");
  r = hello.run("wrong.scn");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wrong.scn:2: expected lcd D1 \"HELLO|EZ8 41\", got \"HELLO|EZ8 42\"\n");
}

TEST(BusExamples, SevenCountsOnMultiplexedDigits) {
  Example seven("SEVEN", "seven.board");
  Result r = seven.run("SEVEN.SCN");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(BusExamples, ClockPrintsTheTimeAsItTurnsTheYear) {
  Example clock("CLOCK", "clock.board");
  Result r = clock.run("CLOCK.SCN");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2026-12-31 23:59:58\n2026-12-31 23:59:59\n2027-01-01 00:00:00\n");
  EXPECT_EQ(r.err, "");
}

// The id a trace declares for a signal ("$var wire 1 ID NAME $end").
std::string id_of(const std::string& vcd, const std::string& name) {
  size_t end = vcd.find(" " + name + " $end");
  if (end == std::string::npos) return "";
  size_t start = vcd.rfind(' ', end - 1) + 1;
  return vcd.substr(start, end - start);
}

TEST(BusExamples, TheTraceOfClockHoldsTheBusLinesAndBytes) {
  Example clock("CLOCK", "clock.board");
  Result r = clock.run("CLOCK.SCN", " --trace bus.vcd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string vcd = clock.dir.read("bus.vcd");
  std::string scl = id_of(vcd, "SCL"), sda = id_of(vcd, "SDA"), bytes = id_of(vcd, "I2C_BYTE");
  ASSERT_FALSE(scl.empty());
  ASSERT_FALSE(sda.empty());
  ASSERT_FALSE(bytes.empty());
  for (const std::string& id : {scl, sda}) {
    EXPECT_NE(vcd.find("\n0" + id + "\n"), std::string::npos) << id;
    EXPECT_NE(vcd.find("\n1" + id + "\n"), std::string::npos) << id;
  }
  // The clock's address (68h) to write its register pointer, then to read.
  EXPECT_NE(vcd.find("\nb11010000 " + bytes + "\n"), std::string::npos);
  EXPECT_NE(vcd.find("\nb11010001 " + bytes + "\n"), std::string::npos);
}

// The console below the status line: the LCD's rows between bars and the
// digits as characters, drawn again below the registers `v` prints above.
TEST(BusExamples, TheConsoleShowsTheLcdAndTheDigits) {
  struct Case {
    const char* name;
    const char* board;
    std::vector<std::string> shown;
  };
  const Case cases[] = {{"HELLO", "lcd.board", {"D1 |HELLO           |", "   |EZ8 42          |"}},
                        {"SEVEN", "seven.board", {"TENS [42]"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Example example(c.name, c.board);
    harness::PtyProgram board(VBOARD_PATH,
                              {"--mode", "ocd", "--port", "5", "--dir", example.dir.path(), "--load", c.name,
                               "--board", c.board, "--speed", "max"},
                              example.dir.path());
    for (const std::string& line : c.shown) ASSERT_TRUE(board.wait_for(line)) << board.output();
    board.mark_all_seen();
    board.type("v");
    ASSERT_TRUE(board.wait_for("R0-R15 (000h):"));
    ASSERT_TRUE(board.wait_for("running  PC="));
    for (const std::string& line : c.shown) EXPECT_TRUE(board.wait_for(line)) << board.output();
    board.type("\x03");
    EXPECT_EQ(board.wait_exit(), 0);
    // The board leaves the cursor below the displays, for the shell's prompt.
    std::string out = board.output(), below;
    for (size_t n = 0; n <= c.shown.size(); ++n) below += "\r\n";
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), below.size())), below);
  }
}

}  // namespace
