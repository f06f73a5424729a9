// Watchpoints, interrupt catchpoints, the history and the clocks between
// stops, driven by -x scripts on the board as an emulator revision (8100:
// the trace) and as the default revision (no trace: stepping, or a plain
// answer).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "debug_board.h"

namespace {

using ez8db_test::DebugBoard;
using ez8db_test::example;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> emulator = {"--revision", "8100"};

std::string run_script(DebugBoard& d, const std::string& script) {
  d.board.dir.write("watch.x", script);
  return d.session("quit\n", "--port 3 -x watch.x COUNT.LST");
}

const std::string inc_r3 = "%1020 <:SHOW+6> COUNT.ASM:27\t        INC     R3";
const std::string cp_r3 = "%1021 <:SHOW+7> COUNT.ASM:28\t        CP      %E3,#:LIMIT";

TEST(DebuggerObserve, AHardwareWatchpointStopsAfterTheWriteAndTheHistoryIsWhatRan) {
  DebugBoard d(emulator);
  ASSERT_TRUE(d.ready());
  std::string out = run_script(d, "load\nbreak :SHOW\ncontinue\nwatch R3\ncontinue\nhistory 4\ninfo breakpoints\n"
                                  "delete 2\ncontinue\n");
  EXPECT_THAT(out, HasSubstr("Connected: on-chip debugger revision 81.00 (with a PC breakpoint).\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) watch R3\nHardware watchpoint 2: R3\n(ez8db) continue\nContinuing.\n"
                             "Hardware watchpoint 2: R3 written at " + inc_r3 + "\nOld value = %00 (0)\n"
                             "New value = %01 (1)\n" + cp_r3 + "\n(at least 65538 clocks since the last stop)\n"));
  // The LDX stepped off the breakpoint, the CALL, the pause's last turn, the INC.
  EXPECT_THAT(out, HasSubstr("(ez8db) history 4\n"
                             "%102E <:WAIT+0> COUNT.ASM:36\t:WAIT   DECW    %E4\twrote %004=%00, %005=%00\n"
                             "%1030 <:WAIT+2> COUNT.ASM:37\t        JR      /NZ,:WAIT\n"
                             "%1032 <:WAIT+4> COUNT.ASM:38\t        RET\n" + inc_r3 + "\twrote %003=%01\n"));
  EXPECT_THAT(out, HasSubstr("2    watchpoint   %003     R3  (hit 1 time)\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) delete 2\n(ez8db) continue\nContinuing.\nBreakpoint 1, %101A"));
}

TEST(DebuggerObserve, ReadAndAccessWatchpointsAndAValueToWaitFor) {
  DebugBoard d(emulator);
  ASSERT_TRUE(d.ready());
  std::string out = run_script(d, "load\nbreak :SHOW\ncontinue\ndelete\nrwatch R3\ncontinue\ndelete\n"
                                  "watch R3 == 3\ncontinue\nprint R3\n");
  // The first read of R3 after :SHOW is the LDX that shows it.
  EXPECT_THAT(out, HasSubstr("Hardware read watchpoint 2: R3 accessed at %101A <:SHOW+0> COUNT.ASM:25"));
  EXPECT_THAT(out, HasSubstr("Value = %00 (0)\n%101D <:SHOW+3>"));
  EXPECT_THAT(out, HasSubstr("Hardware watchpoint 3: R3 == 3 written at " + inc_r3 +
                             "\nOld value at the last stop = %00 (0)\nNew value = %03 (3)\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) print R3\nR3 = %03 (3)\n"));
}

// Between :SHOW and :PAUSE run LDX ER,r (3 bytes, 2 cycles) and CALL DA (3
// bytes, 3 cycles); the fetch unit is 2 bytes ahead of each (the one before
// took 2 cycles), so each waits 1 clock for its third byte: 3 + 4. The
// stop line says so, and so does each step's. The pause's loop takes more
// than the runtime counter holds, so the next stop gives a lower bound.
TEST(DebuggerObserve, TheClocksBetweenTwoBreakpointsAreTheCycleTables) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, emulator}) {
    DebugBoard d(options);
    ASSERT_TRUE(d.ready());
    std::string out =
        run_script(d, "load\nbreak :SHOW\nbreak :PAUSE\ncontinue\ncontinue\ninfo cycles\nstepi\ncontinue\nstepi\n"
                      "info cycles\n");
    EXPECT_THAT(out, HasSubstr("Breakpoint 2, %102A <:PAUSE+0> COUNT.ASM:34\t:PAUSE  LD      R4,#%80\n"
                               "(7 clocks since the last stop)\n(ez8db) info cycles\n"
                               "Between the last two stops: 7 clocks.\n"));
    // LD r,#IM (2 bytes, 2 cycles) after the CALL's jump: the fetch starts over.
    EXPECT_THAT(out, HasSubstr("(ez8db) stepi\n%102C <:PAUSE+2> COUNT.ASM:35\t        LD      R5,#%00\n"
                               "(4 clocks since the last stop)\n"));
    EXPECT_THAT(out, HasSubstr("Breakpoint 1, %101A <:SHOW+0> COUNT.ASM:25\t:SHOW   LDX     :PAOUT,R3       ' the "
                               "count on the pins\n(at least 65535 clocks since the last stop)\n"))
        << out;
    // A later stop's clocks are exact again (the LDX after the JR's jump: its 3
    // bytes fetched, then its 2 cycles),
    // and the session's total stays a lower bound.
    EXPECT_THAT(out, HasSubstr("Between the last two stops: 5 clocks.\nSince the session began: at least "));
  }
}

TEST(DebuggerObserve, CatchInterruptStopsAtTheTimersInterrupt) {
  DebugBoard d(emulator, example("TIMER.ASM"));
  ASSERT_TRUE(d.ready());
  std::string out = run_script(d, "load\ncatch interrupt TIMER0\ncontinue\nhistory 2\ncontinue\ninfo breakpoints\n");
  std::string caught = "Catchpoint 1 (interrupt TIMER0), %100F COUNT.ASM:33\t        JP      :TICK";
  EXPECT_THAT(out, HasSubstr("(ez8db) continue\nContinuing.\n" + caught));
  EXPECT_THAT(out, HasSubstr("COUNT.ASM:49\t:SLEEP  HALT                    ' wait for the next interrupt\n"
                             "interrupt TIMER0 (vector %000C)\twrote %EFF=%45, %EFE=%10, %EFD=%80\n"));
  EXPECT_THAT(out, HasSubstr("1    catchpoint   %000C    interrupt TIMER0  (hit 2 times)\n"));
}

// A program that raises timer 0's request itself: stepping sees the entry.
const std::string raising_source =
    ":IRQ0   EQU     %FC0\n"
    ":IRQ0EL EQU     %FC2\n"
    ":SPH    EQU     %FFE\n"
    ":SPL    EQU     %FFF\n"
    "        ORG     %1000\n"
    "        JP      :START\n"
    "        JP      :ISR\n"
    "        JP      :ISR\n"
    "        JP      :ISR\n"
    "        JP      :ISR\n"
    "        JP      :ISR\n"
    ":START  DI\n"
    "        LDX     :SPH,#%0F\n"
    "        LDX     :SPL,#%00\n"
    "        ORX     :IRQ0EL,#%20\n"
    "        EI\n"
    "        ORX     :IRQ0,#%20\n"
    ":IDLE   NOP\n"
    "        JR      :IDLE\n"
    ":ISR    IRET\n";

TEST(DebuggerObserve, WithoutTraceWatchAndCatchStepAndHistorySaysSo) {
  DebugBoard d({}, example("COUNT.ASM"));
  ASSERT_TRUE(d.ready());
  std::string out = run_script(d, "load\nbreak :SHOW\ncontinue\nhistory\nrwatch R3\nnext\nnext\nwatch R3\ncontinue\n"
                                  "info breakpoints\nreverse-stepi\n");
  EXPECT_THAT(out, HasSubstr("(ez8db) history\nThe chip keeps no history: its debugger has no trace"));
  EXPECT_THAT(out, HasSubstr("(ez8db) rwatch R3\nThis chip has no trace (its revision ID lacks bit 15): only writes"));
  EXPECT_THAT(out, HasSubstr("Watchpoint 2: R3 (the chip has no trace: continue now steps the program, about 100 "
                             "instructions a second at 19200 baud)\n"));
  EXPECT_THAT(out, HasSubstr("Continuing.\nWatchpoint 2: R3 written at " + inc_r3 +
                             "\nOld value = %00 (0)\nNew value = %01 (1)\n" + cp_r3 + "\n"));
  EXPECT_THAT(out, HasSubstr("2    watchpoint   %003     R3 (by stepping)  (hit 1 time)\n"));
  EXPECT_THAT(out, HasSubstr("reverse-stepi cannot work here"));
}

TEST(DebuggerObserve, CatchInterruptOnBothRevisions) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, emulator}) {
    DebugBoard d(options, raising_source);
    ASSERT_TRUE(d.ready());
    std::string out = run_script(d, "load\ncatch interrupt TIMER1\ncatch interrupt\ncontinue\n");
    EXPECT_THAT(out, HasSubstr("Continuing.\nCatchpoint 2 (interrupt), %100F COUNT.ASM:11\t        JP      :ISR"));
    EXPECT_THAT(out, Not(HasSubstr("Catchpoint 1 (interrupt TIMER1), %")));
  }
}

}  // namespace
