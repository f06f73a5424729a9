// Every end of a headless run with the CPU asleep, where chip time jumps
// from event to event: in HALT with a timer that wakes it (TIMER), or with
// UART0's receive interrupt fed from a file, from nothing, or from a
// terminal that stays open (RXI echoes each byte from its interrupt and
// halts between); in STOP with nothing to wake it (SLEEP).
// Each end must come: --until, --until-halt, --cycles landing exactly on a
// sleeping CPU's chip time, --timeout, the rest for good, a signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/harness/pty_harness.h"

namespace {

const char* rxi_source = R"(:SPH    EQU     %FFE
:SPL    EQU     %FFF
        ORG     %1000
        JP      :START          ' 1000 reset
        JP      :IGNORE         ' 1003 watchdog
        JP      :IGNORE         ' 1006 (unused)
        JP      :IGNORE         ' 1009 timer 2
        JP      :IGNORE         ' 100C timer 1
        JP      :IGNORE         ' 100F timer 0
        JP      :RX             ' 1012 UART0 receive
:START  DI
        LDX     :SPH,#%0F
        LDX     :SPL,#%00
        LDX     %FD0,#2
        ORX     %FD1,#%30
        LDX     %FD0,#0
        LDX     %F46,#0
        LDX     %F47,#130
        LDX     %F43,#0
        LDX     %F42,#%C0
        LDX     %FC0,#0
        ORX     %FC2,#%10       ' UART0 receive at level 1
        EI
:SLEEP  HALT
        JR      :SLEEP
:RX     LDX     R0,%F40
:SEND   LDX     R1,%F41
        AND     %E1,#%04
        JR      /Z,:SEND
        LDX     %F40,R0
:IGNORE IRET
)";

struct Folder {
  harness::TempDir dir;
  Folder() {
    std::ifstream timer(EXAMPLES_DIR "/TIMER.ASM", std::ios::binary);
    std::ostringstream text;
    text << timer.rdbuf();
    dir.write("TIMER.ASM", text.str());
    dir.write("RXI.ASM", rxi_source);
    dir.write("SLEEP.ASM", "        ORG     %1000\n        JP      :START\n:START  DI\n        STOP\n");
    dir.write("in.txt", "abc");
    for (const char* name : {"TIMER", "RXI", "SLEEP"}) {
      auto mavek = harness::run_with_stdin(MAVEK_PATH, std::string(name) + ".ASM\n", dir.path());
      EXPECT_NE(mavek.output.find("Total error(s)=0"), std::string::npos) << name << "\n" << mavek.output;
    }
  }
};

using Result = harness::SplitRun;

// `timeout` only fires on a hang (status 124).
Result vboard(const Folder& f, const std::string& args) {
  return harness::run_split(f.dir, "timeout 30 " VBOARD_PATH " " + args);
}

TEST(RunEnds, EachEndComesToASleepingCpu) {
  Folder f;
  struct Case {
    std::string args;
    int status;
    std::string out;
    std::string said;  // the start of standard error; "" for nothing
  } cases[] = {
      // The end of the file is the end of the host's bytes: nothing can wake
      // the CPU any more.
      {"--load RXI --uart-stdio --until-halt < in.txt", 0, "abc", ""},
      {"--load RXI --uart-stdio --until-halt < /dev/null", 0, "", ""},
      {"--load RXI --uart-stdio --until b < in.txt", 0, "ab", ""},
      {"--load RXI --uart-stdio --cycles 100000000 < in.txt", 1, "abc", "the CPU rests for good (halted (HALT)"},
      {"--load RXI --uart-stdio --until x < in.txt", 1, "abc", "the CPU rests for good (halted (HALT)"},
      // Chip time jumps to the timer's next event, or to the limit before it.
      {"--load TIMER --cycles 1000000 < /dev/null", 1, "", "--cycles 1000000 ran out: halted (HALT)"},
      {"--load TIMER --cycles 4000000 < /dev/null", 1, "", "--cycles 4000000 ran out: halted (HALT)"},
      {"--load TIMER --until-halt --cycles 1000000 < /dev/null", 1, "", "--cycles 1000000 ran out: halted (HALT)"},
      {"--load TIMER --timeout 0.3 < /dev/null", 1, "", "--timeout 0.3 ran out after "},
      {"--load SLEEP --until-halt < /dev/null", 0, "", ""},
      {"--load SLEEP --cycles 1000000 < /dev/null", 1, "", "the CPU rests for good (stopped (STOP)"},
  };
  for (const Case& c : cases) {
    Result r = vboard(f, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
    if (c.said.empty()) EXPECT_EQ(r.err, "") << c.args;
    else EXPECT_EQ(r.err.find("vboard: " + c.said), 0u) << c.args << "\n" << r.err;
  }
}

// A terminal's input never ends, so the CPU waiting for it never rests for
// good: --timeout or a signal ends the run, each with its line.
TEST(RunEnds, ATerminalsRunEndsByTimeoutOrSignal) {
  Folder f;
  {
    harness::PtyProgram run(VBOARD_PATH, {"--load", "RXI", "--uart-stdio", "--until-halt", "--timeout", "0.5"},
                            f.dir.path());
    // The terminal echoes the line, then the program sends it back.
    run.type("hi\r");
    EXPECT_TRUE(run.wait_for("hi\r\nhi"));
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_NE(run.output().find("vboard: --timeout 0.5 ran out after "), std::string::npos) << run.output();
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    harness::PtyProgram run(VBOARD_PATH, {"--load", "RXI", "--uart-stdio", "--until-halt"}, f.dir.path());
    run.type("z\r");
    ASSERT_TRUE(run.wait_for("z\r\nz")) << signal;
    kill(run.pid(), signal);
    EXPECT_EQ(run.wait_exit(), 1) << signal;
    EXPECT_NE(run.output().find("vboard: interrupted: halted (HALT)"), std::string::npos) << signal << run.output();
  }
}

}  // namespace
