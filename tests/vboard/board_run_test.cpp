// Runs with a board and a scenario, through the vboard program as a CI job
// runs them: the examples BUTTON and KNOB on their scenarios; a switch
// polled, a button that recovers the chip from STOP, a pin both the program
// and a part drive; a failed expectation (status 1) and bad files (status
// 2), each with its one line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/harness/pty_harness.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// UART0 sending at 9615 baud on PA5, and SEND (R0 out) at the end.
const char* start = R"(        ORG     %1000
        JP      :START
:START  DI
        LDX     %FFE,#%0F
        LDX     %FFF,#%00
        LDX     %FD0,#2
        ORX     %FD1,#%20
        LDX     %FD0,#0
        LDX     %F46,#0
        LDX     %F47,#130
        LDX     %F43,#0
        LDX     %F42,#%80
)";
const char* send = R"(:SEND   LDX     R1,%F41
        AND     %E1,#%04
        JR      /Z,:SEND
        LDX     %F40,R0
        RET
)";

struct Folder {
  harness::TempDir dir;
  Folder() {
    for (std::string file : {"BUTTON.ASM", "BUTTON.SCN", "KNOB.ASM", "KNOB.SCN"})
      dir.write(file, slurp(EXAMPLES_DIR "/" + file));
    assemble("BUTTON", "");
    assemble("KNOB", "");
    // Sends "0" or "1" each time PE0 (SW1 on the default board) changes.
    assemble("POLL", std::string(start) + R"(        LD      R2,#%FF
:LOOP   LDX     R0,%FE2
        AND     %E0,#%01
        CP      %E0,%E2
        JR      /Z,:LOOP
        LD      %E2,%E0
        ADD     %E0,#%30
        CALL    :SEND
        JR      :LOOP
)" + send);
    // Sends "S", then STOPs with PD2 (B1) a stop-mode recovery source.
    assemble("SLEEP", std::string(start) + R"(        LDX     %FDC,#5
        LDX     %FDD,#%04
        LDX     %FDC,#0
        LD      R0,#%53
        CALL    :SEND
:DRAIN  LDX     R1,%F41
        AND     %E1,#%02
        JR      /Z,:DRAIN
        STOP
)" + send);
    // Drives PD2 high for ever.
    assemble("DRIVE", std::string(start) + R"(        LDX     %FDF,#%04
        LDX     %FDC,#1
        LDX     %FDD,#%FB
        LDX     %FDC,#0
:LOOP   JR      :LOOP
)");
  }
  void assemble(const std::string& name, const std::string& source) {
    if (!source.empty()) dir.write(name + ".ASM", source);
    auto mavek = harness::run_with_stdin(MAVEK_PATH, name + ".ASM\n", dir.path());
    EXPECT_NE(mavek.output.find("Total error(s)=0"), std::string::npos) << name << "\n" << mavek.output;
  }
};

using Result = harness::SplitRun;

Result vboard(const Folder& f, const std::string& args) {
  return harness::run_split(f.dir, "timeout 60 " VBOARD_PATH " " + args + " < /dev/null");
}

TEST(BoardRun, TheExamplesPassTheirScenarios) {
  Folder f;
  Result r = vboard(f, "--load BUTTON --scenario BUTTON.SCN --uart-stdio --timeout 30");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "COUNT 01\nCOUNT 02\nCOUNT 03\n");
  EXPECT_EQ(r.err, "");
  r = vboard(f, "--load KNOB --scenario KNOB.SCN --uart-stdio --timeout 30");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "512\n768\n768\n1023\n0\n0\n5\n");
  // Without --uart-stdio the scenario still reads UART0; stdout stays empty.
  // The trace holds each analog input as a real-valued signal.
  r = vboard(f, "--load KNOB --scenario KNOB.SCN --timeout 30 --trace k.vcd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string vcd = f.dir.read("k.vcd");
  size_t var = vcd.find("$var real 64 ");
  ASSERT_NE(var, std::string::npos);
  std::string id = vcd.substr(var + 13, vcd.find(' ', var + 13) - var - 13);
  EXPECT_EQ(vcd.substr(var, vcd.find('\n', var) - var), "$var real 64 " + id + " ANA0 $end");
  EXPECT_NE(vcd.find("\nr1.5 " + id + "\n"), std::string::npos);
  EXPECT_NE(vcd.find("\nr2.5 " + id + "\n"), std::string::npos);
}

TEST(BoardRun, APolledSwitchAButtonOutOfStopAndAContestedPin) {
  Folder f;
  f.dir.write("poll.scn", "wait \"1\" within 10ms\nat 20ms\ntoggle SW1\nwait \"0\" within 1ms\n"
                          "after 5ms\ntoggle SW1\nafter 5ms\nexpect uart \"1\"\nexpect pin PE0 1\n");
  Result r = vboard(f, "--load POLL --scenario poll.scn --uart-stdio");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "101");
  // B1's edge is a stop-mode recovery: the chip resets and says S again.
  f.dir.write("sleep.scn", "wait \"S\" within 10ms\nat 50ms\nexpect uart \"\"\npress B1\nwait \"S\" within 10ms\n");
  r = vboard(f, "--load SLEEP --scenario sleep.scn --uart-stdio");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "SS");
  // Pressed, B1 pulls PD2 low, but the program drives it high: one notice.
  f.dir.write("drive.scn", "at 10ms\npress B1\nafter 10ms\nrelease B1\npress B1\nafter 1ms\nexpect pin PD2 1\n");
  r = vboard(f, "--load DRIVE --scenario drive.scn");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "vboard: the program drives PD2 while B1 drives it too: the chip's level wins\n");
}

TEST(BoardRun, TheFirstFailedExpectationEndsTheRunWithItsLine) {
  Folder f;
  struct Case {
    std::string scenario, err;
  } cases[] = {
      {"at 500ms\nexpect led LED1 on\n", "f.scn:2: expected led LED1 on, got off\n"},
      {"at 100ms\npress B1\nafter 50ms\nexpect pin PD2 1\n", "f.scn:4: expected pin PD2 1, got 0\n"},
      {"# none\nwait \"COUNT 01\" within 300ms\n", "f.scn:2: expected uart \"COUNT 01\" within 300ms, got \"\"\n"},
      {"at 100ms\npress B1\nafter 100ms\nexpect uart \"COUNT 02\"\n",
       "f.scn:4: expected uart \"COUNT 02\", got \"COUNT 01\\n\"\n"},
  };
  for (const Case& c : cases) {
    f.dir.write("f.scn", c.scenario);
    Result r = vboard(f, "--load BUTTON --scenario f.scn");
    EXPECT_EQ(r.status, 1) << c.scenario;
    EXPECT_EQ(r.err, c.err) << c.scenario;
  }
}

TEST(BoardRun, ABadBoardOrScenarioStopsEverythingWithItsLine) {
  Folder f;
  f.dir.write("bad.board", "led L PA0\npot P PA1\n");
  f.dir.write("ok.board", "button B1 PD2\n");
  f.dir.write("bad.scn", "at 1ms\npress SW1\n");
  struct Case {
    std::string args, err;
  } cases[] = {
      {"--board bad.board", "bad.board:2: PA1 has no analog input (ANA0-ANA11 are PB0-PB7, PH0-PH3)\n"},
      {"--board ok.board --scenario bad.scn", "bad.scn:2: the board has no part named SW1\n"},
      {"--scenario missing.scn", "vboard: cannot read missing.scn: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Result r = vboard(f, "--load BUTTON --trace t.vcd " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << r.err;
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::ifstream(f.dir.path() + "/t.vcd").good()) << "something started: " << c.args;
  }
}

}  // namespace
