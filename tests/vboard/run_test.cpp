// vboard running a program without a terminal, as a test or a CI job runs
// it: the object files loaded at start, UART0 on standard input/output, and
// how the run ends with its exit status (0 the end asked for, 1 a limit ran
// out, 2 bad options or files with nothing started, 3 the program went
// wrong), the reason on standard error and nothing but the program's bytes
// on standard output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/harness/pty_harness.h"
#include "vboard/run_end.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program's start: the stack, UART0 at 9615 baud on PA4/PA5.
const char* uart_start = R"(:SPH    EQU     %FFE
:SPL    EQU     %FFF
        ORG     %1000
        JP      :START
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
)";

// A folder with the example UPPER (reads, upper-cases, "." ends it with a
// HALT) and a few small programs, assembled by mavek.
struct Folder {
  harness::TempDir dir;
  Folder() {
    for (std::string file : {"UPPER.ASM", "UPPER.IN", "UPPER.OUT"}) dir.write(file, slurp(EXAMPLES_DIR "/" + file));
    assemble("UPPER", "");
    assemble("HALT", std::string(uart_start) + "        HALT\n");
    assemble("LOOP", std::string(uart_start) + ":LOOP   JR      :LOOP\n");
    assemble("TRAP", std::string(uart_start) + "        JP      %2000\n");  // erased flash
    // WDT starts the watchdog (about 102 ms); the loop never refreshes it.
    assemble("DOG", std::string(uart_start) + "        WDT\n:LOOP   JR      :LOOP\n");
    // The receiver comes on after about 200 ms; then every byte comes back
    // until a ".".
    std::string late = uart_start;
    late.replace(late.find("LDX     %F42,#%C0"), 17, "LDX     %F42,#%80");
    assemble("LATE", late + R"(        LD      R4,#20
:D1     LD      R2,#0
:D2     LD      R3,#0
:D3     DJNZ    R3,:D3
        DJNZ    R2,:D2
        DJNZ    R4,:D1
        LDX     %F42,#%C0
:WAIT   LDX     R0,%F41
        AND     %E0,#%80
        JR      /Z,:WAIT
        LDX     R0,%F40
:SEND   LDX     R1,%F41
        AND     %E1,#%04
        JR      /Z,:SEND
        LDX     %F40,R0
        CP      %E0,#%2E
        JR      /NE,:WAIT
        HALT
)");
    // Two segments: the first jumps into the second.
    assemble("TWO", "        ORG     %1000\n        JP      %1200\n        ORG     %1200\n        HALT\n");
  }
  void assemble(const std::string& name, const std::string& source) {
    if (!source.empty()) dir.write(name + ".ASM", source);
    auto mavek = harness::run_with_stdin(MAVEK_PATH, name + ".ASM\n", dir.path());
    EXPECT_NE(mavek.output.find("Total error(s)=0"), std::string::npos) << name << "\n" << mavek.output;
  }
};

using Result = harness::SplitRun;

// vboard with the arguments and standard input (a shell redirection) in
// the folder; `timeout` only fires on a hang.
Result vboard(const Folder& f, const std::string& args, const std::string& input = "< /dev/null") {
  return harness::run_split(f.dir, "timeout 60 " VBOARD_PATH " " + args + " " + input);
}

TEST(Run, TheExampleReadsItsInputAndHaltsWithItsExpectedOutput) {
  Folder f;
  // From a file and from a pipe.
  Result file = vboard(f, "--load UPPER --uart-stdio --until-halt", "< UPPER.IN");
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, f.dir.read("UPPER.OUT"));
  EXPECT_EQ(file.err, "");
  std::string pipe = "cd '" + f.dir.path() + "' && cat UPPER.IN | timeout 60 " VBOARD_PATH
                     " --load UPPER --uart-stdio --until-halt > piped.out";
  EXPECT_EQ(std::system(pipe.c_str()), 0);
  EXPECT_EQ(f.dir.read("piped.out"), f.dir.read("UPPER.OUT"));
}

// The output stops right after the text, wherever chip time cut it.
TEST(Run, UntilEndsRightAfterTheText) {
  Folder f;
  Result r = vboard(f, "--load UPPER --uart-stdio --until 'HELLO, B'", "< UPPER.IN");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "READY\nHELLO, B");
  // The program halts before the text comes: that is not the end asked for.
  r = vboard(f, "--load UPPER --uart-stdio --until PASSED", "< UPPER.IN");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, f.dir.read("UPPER.OUT"));
  EXPECT_NE(r.err.find("rests for good (halted (HALT)  PC="), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--until"), std::string::npos) << r.err;
}

// The end of standard input only means the host sends no more: the program
// runs on (here it waits for a "." that never comes) until the limit.
TEST(Run, TheBoardRunsOnAfterTheEndOfItsInput) {
  Folder f;
  f.dir.write("ab.txt", "ab\n");
  Result r = vboard(f, "--load UPPER --uart-stdio --until-halt --cycles 20000000", "< ab.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "READY\nAB\n");
  EXPECT_NE(r.err.find("--cycles 20000000 ran out: running  PC="), std::string::npos) << r.err;
}

// Standard input is a test's prepared input: it waits until the program
// hears the line, and a program that never will does not wait for its end.
TEST(Run, StandardInputWaitsForTheProgramToListen) {
  Folder f;
  f.dir.write("in.txt", "late.");
  Result r = vboard(f, "--load LATE --uart-stdio --until-halt --cycles 100000000", "< in.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "late.");
  r = vboard(f, "--load TWO --uart-stdio --until-halt --cycles 100000000", "< /dev/zero");  // no end
  EXPECT_EQ(r.status, 0) << r.err;
}

// Typed in a terminal, the input never ends, yet the bytes cannot wake a
// CPU halted with UART0's receive interrupt off: the run ends at the HALT.
TEST(Run, AHaltNoByteCanEndEndsTheRunWhileATerminalStaysOpen) {
  Folder f;
  harness::PtyProgram run(VBOARD_PATH, {"--load", "UPPER", "--uart-stdio", "--until-halt", "--cycles", "2000000000"},
                          f.dir.path());
  ASSERT_TRUE(run.wait_for("READY"));
  run.type("ok.\r");
  ASSERT_TRUE(run.wait_for("OK"));
  EXPECT_TRUE(run.wait_for("BYE"));
  EXPECT_EQ(run.wait_exit(), 0) << run.output();
}

// Each way a run ends: status and the line on standard error.
TEST(Run, EachEndHasItsStatusAndSaysWhereThePcWas) {
  Folder f;
  struct Case {
    std::string args;
    int status;
    std::string said;  // "" for nothing on standard error
  } cases[] = {
      {"--load HALT --until-halt", 0, ""},
      {"--load TWO --until-halt", 0, ""},
      {"--load two.lst --until-halt", 0, ""},
      {"--load TWO.OJ1 TWO.OJ2 --until-halt", 0, ""},
      {"--load HALT --cycles 1000000", 1, "the CPU rests for good (halted (HALT)  PC=1029, past the HALT at 1028)"},
      {"--load HALT --uart-stdio --until BYE --cycles 1000000", 1,
       "the CPU rests for good (halted (HALT)  PC=1029, past the HALT at 1028), and the text of --until never came"},
      {"--load LOOP --cycles 1000000", 1, "--cycles 1000000 ran out: running  PC=10"},
      {"--load LOOP --timeout 0.2", 1, "--timeout 0.2 ran out after "},
      {"--load TRAP --until-halt", 3, "illegal instruction at 2000 (erased flash"},
      {"--load TWO.OJ1 --until-halt", 3, "illegal instruction at 1200"},
      {"--load DOG --until-halt --cycles 100000000", 3, "the watchdog reset the chip at PC=10"},
  };
  for (const Case& c : cases) {
    Result r = vboard(f, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    if (c.said.empty()) EXPECT_EQ(r.err, "") << c.args;
    else EXPECT_EQ(r.err.find("vboard: " + c.said), 0u) << c.args << "\n" << r.err;
  }
}

// The trace and the debug port work in a run; what they say goes to
// standard error, so standard output stays the program's.
TEST(Run, TraceAndDebugPortLeaveStandardOutputToTheProgram) {
  Folder f;
  Result r = vboard(f, "--load UPPER --uart-stdio --until-halt --trace t.vcd --port 7 --dir .", "< UPPER.IN");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, f.dir.read("UPPER.OUT"));
  EXPECT_NE(r.err.find("vboard: COM7 -> /dev/pts/"), std::string::npos) << r.err;
  EXPECT_NE(f.dir.read("t.vcd").find("TXD0"), std::string::npos);
  EXPECT_FALSE(f.dir.exists("COM7"));  // the link goes with the board
}

// Bad input: a clear line, status 2, and nothing made (port, image, trace).
TEST(Run, RefusesBadInputBeforeAnythingStarts) {
  Folder f;
  f.dir.write("LOW.OJ1", "0F000003FFFFFF");
  f.dir.write("SHORT.OJ1", "10000003FF");
  struct Case {
    std::string args;
    std::string said;
  } cases[] = {
      {"--load GONE.OJ1", "cannot read GONE.OJ1: No such file"},
      {"--load GONE", "no object files GONE.OJ1 ... GONE.OJ4"},
      {"--load LOW.OJ1", "LOW.OJ1 starts at %0F00: pages 00-07 (0000-0FFF) hold the board's start-up"},
      {"--load SHORT.OJ1", "bad object file SHORT.OJ1: SIZE=0003 needs 14 characters"},
      {"--load UPPER --uart-stdio --uart-port 4", "--uart-stdio and --uart-port both want UART0's line"},
      {"--load UPPER --uart-stdio --until ''", "--until takes the text that ends the run, not an empty one"},
  };
  for (const Case& c : cases) {
    Result r = vboard(f, c.args + " --image flash.bin --trace t.vcd --port 7 --dir .");
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err.find("vboard: " + c.said), 0u) << c.args << "\n" << r.err;
    for (std::string made : {"flash.bin", "t.vcd", "COM7", ".COM7.lock"}) EXPECT_FALSE(f.dir.exists(made)) << c.args << ": " << made;
  }
}

// The text may come cut in two by chip time's slices.
TEST(RunEnd, FindsTheTextAcrossPiecesAndTakesTheBytesUpToIt) {
  vboard::RunEnd end;
  end.until = "PASS";
  EXPECT_EQ(vboard::watch_output(end, "test 1: PA"), 10u);
  EXPECT_FALSE(end.done);
  EXPECT_EQ(vboard::watch_output(end, "SSED\n"), 2u);
  EXPECT_TRUE(end.done);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(vboard::watch_output(end, "more"), 0u);
}

}  // namespace
