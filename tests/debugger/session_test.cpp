// ez8db against the virtual board, every command through the debugger's
// frames, driven by scripts on standard input as a CI job would drive it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "debug_board.h"

using ez8db_test::DebugBoard;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr std::string_view show_line =
    "%101A <:SHOW+0> COUNT.ASM:25\t:SHOW   LDX     :PAOUT,R3       ' the count on the pins";

// The whole transcript of a session, word for word: what a user or a CI
// log sees, on a board at full speed and on one paced at the cable's 19200
// baud (every frame's timing then is the real line's).
const std::string script =
    "load\nbreak :SHOW\ncontinue\nprint R3\nstep\nnext\nstep\nprint R3\nset R3 = %7\nprint R3\n"
    "until :SHOW\nprint R3\ninfo breakpoints\ndelete 1\nquit\n";
const std::string transcript =
    "Connected: on-chip debugger revision 01.10.\n"
    "The program is running.\n"
    "(ez8db) load\n"
    "Loaded COUNT.OJ1: %1000-%1032, 51 bytes.\n"
    "Erased page 08; flash CRC %88C0 as expected.\n"
    "Reset, %1000 COUNT.ASM:16\t        JP      :START          ' the board's start-up starts 1000 hex\n"
    "(ez8db) break :SHOW\n"
    "Breakpoint 1 at %101A: COUNT.ASM:25\n"
    "(ez8db) continue\n"
    "Continuing.\n"
    "Breakpoint 1, " + std::string(show_line) + "\n"
    "(30 clocks since the last stop)\n"
    "(ez8db) print R3\n"
    "R3 = %00 (0)\n"
    "(ez8db) step\n"
    "%101D <:SHOW+3> COUNT.ASM:26\t        CALL    :PAUSE\n"
    "(3 clocks since the last stop)\n"
    "(ez8db) next\n"
    "%1020 <:SHOW+6> COUNT.ASM:27\t        INC     R3\n"
    "(at least 65535 clocks since the last stop)\n"
    "(ez8db) step\n"
    "%1021 <:SHOW+7> COUNT.ASM:28\t        CP      %E3,#:LIMIT\n"
    "(3 clocks since the last stop)\n"
    "(ez8db) print R3\n"
    "R3 = %01 (1)\n"
    "(ez8db) set R3 = %7\n"
    "(ez8db) print R3\n"
    "R3 = %07 (7)\n"
    "(ez8db) until :SHOW\n"
    "Breakpoint 1, " + std::string(show_line) + "\n"
    "(6 clocks since the last stop)\n"
    "(ez8db) print R3\n"
    "R3 = %07 (7)\n"
    "(ez8db) info breakpoints\n"
    "Num  Type         Address  Where\n"
    "1    breakpoint   %101A    <:SHOW+0> COUNT.ASM:25  (hit 2 times)\n"
    "Flash pages erased this session: page 08 2 times.\n"
    "(ez8db) delete 1\n"
    "(ez8db) quit\n"
    "The program runs on.\n";

TEST(DebuggerSession, ScriptedSessionTranscript) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  EXPECT_EQ(d.session(script), transcript);
  EXPECT_EQ(d.status, 0);
}

TEST(DebuggerSession, ScriptedSessionAtTheCablesPace) {
  DebugBoard d({"--baud", "19200"});
  ASSERT_TRUE(d.ready());
  EXPECT_EQ(d.session(script), transcript);
}

TEST(DebuggerSession, CommandsFromAFileFirstThenStandardInput) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  d.board.dir.write("first.x", "load\nbreak :PAUSE\n");
  std::string out = d.session("continue\nquit\n", "--port 3 -x first.x COUNT.LST");
  EXPECT_THAT(out, HasSubstr("(ez8db) break :PAUSE\nBreakpoint 1 at %102A: COUNT.ASM:34\n"
                             "(ez8db) continue\nContinuing.\nBreakpoint 1, %102A <:PAUSE+0> COUNT.ASM:34"));
}

// The BRK stays in flash across stops: each continue runs the instruction
// under it (the stuff frame), so the count goes on and the pins show it.
TEST(DebuggerSession, BreakpointStaysAcrossContinuesAndTheOriginalInstructionRuns) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session(
      "load\nbreak :SHOW\ncontinue\ncontinue\ncontinue\nprint R3\nprint PAOUT\nx/1 %FD3\ninfo breakpoints\nquit\n");
  EXPECT_THAT(out, HasSubstr("R3 = %02 (2)"));
  EXPECT_THAT(out, HasSubstr("%FD3: 01\n"));  // LDX :PAOUT,R3 ran with R3 = 1
  EXPECT_THAT(out, HasSubstr("(hit 3 times)\nFlash pages erased this session: page 08 1 time."));
}

TEST(DebuggerSession, RegistersAndFlagsAfterKnownInstructions) {
  const std::string source =
      "        ORG     %1000\n"
      "        JP      :START\n"
      ":START  SRP     #%20\n"
      "        LD      R3,#%7F\n"
      "        ADD     %23,#1\n"  // 7F + 1: S and V set, Z and C clear, H set
      ":DONE   LD      R4,#0\n"
      "        JR      :DONE\n";
  DebugBoard d({}, source);
  ASSERT_TRUE(d.ready());
  std::string out = d.session("load\nuntil :DONE\ninfo registers\np RR2\np rp\np flags\nquit\n");
  EXPECT_THAT(out, HasSubstr("R0  %"));
  EXPECT_THAT(out, HasSubstr("R3  %80 (%023)"));
  EXPECT_THAT(out, HasSubstr("RP  %20   SP  %"));
  EXPECT_THAT(out, HasSubstr("PC  %100A <:DONE+0>\nFLAGS %34 [ S V H ]\n"));
  EXPECT_THAT(out, HasSubstr("RR2 = %"));
  EXPECT_THAT(out, HasSubstr("RP = %20 (32)"));
}

TEST(DebuggerSession, NextRunsACallToItsReturnAndFinishLeavesTheSubroutine) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session("load\nuntil COUNT.ASM:26\nnext\nbreak :WAIT\ncontinue\ndelete\nfinish\nquit\n");
  EXPECT_THAT(out, HasSubstr("(ez8db) until COUNT.ASM:26\n%101D <:SHOW+3> COUNT.ASM:26\t        CALL    :PAUSE\n"
                             "(33 clocks since the last stop)\n(ez8db) next\n"
                             "%1020 <:SHOW+6> COUNT.ASM:27\t        INC     R3\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) finish\nRun till exit from %102E <:WAIT+0> COUNT.ASM:36"));
  EXPECT_THAT(out, HasSubstr("\n%1020 <:SHOW+6> COUNT.ASM:27\t        INC     R3\n"
                             "(at least 65535 clocks since the last stop)\n(ez8db) quit"));
}

// A later revision's PC breakpoint takes next, finish and until to their
// place without a BRK: the flash is erased by the load alone.
TEST(DebuggerSession, PcBreakpointSparesTheFlash) {
  DebugBoard d({"--revision", "0120"});
  ASSERT_TRUE(d.ready());
  std::string out = d.session("load\nuntil :PAUSE\nfinish\nnext\nnext\nuntil 26\nnext\ninfo breakpoints\nquit\n");
  EXPECT_THAT(out, HasSubstr("revision 01.20 (with a PC breakpoint)."));
  EXPECT_THAT(out, HasSubstr("(ez8db) until :PAUSE\n%102A <:PAUSE+0>"));
  EXPECT_THAT(out, HasSubstr("(ez8db) finish\nRun till exit from %102A <:PAUSE+0> COUNT.ASM:34\t:PAUSE  LD      "
                             "R4,#%80\n%1020 <:SHOW+6>"));
  EXPECT_THAT(out, HasSubstr("(ez8db) next\n%1020 <:SHOW+6>"));
  EXPECT_THAT(out, HasSubstr("Flash pages erased this session: page 08 1 time."));
}

TEST(DebuggerSession, ExaminesAllThreeMemoriesAndDisassembles) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session(
      "load\nbreak :SHOW\nc\nset %123 = %5A\nx/4 %122\nx/8 pm :SHOW\nx/4 data %0000\nx/16 pm %1000\n"
      "disassemble :PAUSE\nlist\nquit\n");
  EXPECT_THAT(out, HasSubstr("%122: 00 5A 00 00\n"));
  EXPECT_THAT(out, HasSubstr("%101A pm: 94 3F D3 D6 10 2A 3E A6\n"));  // the BRK is not shown
  EXPECT_THAT(out, HasSubstr("%0000 data: FF FF FF FF\n"));
  EXPECT_THAT(out, HasSubstr("%1000 pm: 8D 10 03 8F E9 0F 0F FE E9 00 0F FF E9 01 0F D0\n"));
  EXPECT_THAT(out, HasSubstr("Dump of assembler code from %102A:\n"
                             "   %102A <:PAUSE+0>:\tLD R4,#%80\n"
                             "   %102C <:PAUSE+2>:\tLD R5,#%00\n"
                             "   %102E <:WAIT+0>:\tDECW %E4\n"
                             "   %1030 <:WAIT+2>:\tJR /NZ,:WAIT\n"
                             "   %1032 <:WAIT+4>:\tRET\n"
                             "End of assembler dump."));
  EXPECT_THAT(out, HasSubstr("=>   25\t:SHOW   LDX     :PAOUT,R3"));
}

// Registers by the names of the part's documents, with their fields; a
// port's sub-register through PxADDR, which is put back; a register whose
// read would change the chip is not read by info.
TEST(DebuggerSession, PartRegistersByNameWithTheirFields) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session(
      "load\nuntil :SHOW\nset U0CTL0 = %C0\nset u0brh = 0\nset u0brl = 130\ninfo uart0\np PADD\np PAADDR\nset PAOUT = 5\n"
      "x/1 %FD3\ninfo timer0\ninfo zz\nquit\n");
  EXPECT_THAT(out, HasSubstr("U0CTL0  %F42 = %C0  TEN=1 REN=1 CTSE=0 PEN=0 PSEL=0 SBRK=0 STOP=0 LBEN=0\n"));
  EXPECT_THAT(out, HasSubstr("Baud rate divisor (U0BRH:U0BRL) = 130\n"));
  EXPECT_THAT(out, HasSubstr("PADD = %00 (0)  DD=%00\n"));  // COUNT made port A all outputs
  EXPECT_THAT(out, HasSubstr("PAADDR = %00 (0)\n"));
  EXPECT_THAT(out, HasSubstr("%FD3: 05\n"));
  EXPECT_THAT(out, HasSubstr("T0H     %F00   (not read: a read changes the chip)\n"));
  EXPECT_THAT(out, HasSubstr("Undefined info command: \"zz\". info takes: registers, "));
}

// A display shows after every stop; a temporary breakpoint goes once hit;
// a HALT with interrupts off ends the run with its own line.
TEST(DebuggerSession, DisplaysTemporaryBreakpointsAndAHaltForGood) {
  const std::string source =
      "        ORG     %1000\n"
      "        JP      :START\n"
      ":START  DI\n"
      "        LD      R3,#5\n"
      ":MID    INC     R3\n"
      ":DONE   HALT\n"
      "        JR      :DONE\n";
  DebugBoard d({}, source);
  ASSERT_TRUE(d.ready());
  std::string out = d.session("load\ndisplay R3\ntbreak :MID\ncontinue\ninfo breakpoints\ncontinue\nquit\n");
  EXPECT_THAT(out, HasSubstr("Continuing.\nTemporary breakpoint 1, %1006 <:MID+0> COUNT.ASM:5\t:MID    INC     R3\n"
                             "(10 clocks since the last stop)\n1: R3 = %05 (5)\n(ez8db) info breakpoints\n"
                             "No breakpoints.\n"));
  // The clocks a HALT sleeps until the debugger looks count too: no fixed figure.
  EXPECT_THAT(out, HasSubstr("Continuing.\nHalted (HALT with interrupts off): PC %1008 is past %1007 <:DONE+0> "
                             "COUNT.ASM:6\t:DONE   HALT\n("));
  EXPECT_THAT(out, HasSubstr(" since the last stop)\n1: R3 = %06 (6)\n"));
}

TEST(DebuggerSession, DeleteAndQuitPutThePageBackByteForByte) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  d.session("load\nquit stop\n");
  std::string loaded = d.page8();
  std::string out = d.session("break :SHOW\nbreak :WAIT\ncontinue\ndelete 1\nquit stop\n");
  EXPECT_THAT(out, HasSubstr("Breakpoint 1, %101A"));
  EXPECT_THAT(out, HasSubstr("The program stays stopped at %101A."));
  EXPECT_EQ(d.page8(), loaded);
  EXPECT_FALSE(d.board.dir.exists("COUNT.BRK"));
  // The end of the input does what quit does.
  d.session("tbreak :PAUSE\nc\nbreak 36\n");
  EXPECT_EQ(d.page8(), loaded);
}

TEST(DebuggerSession, BadInputGetsOneLineEachAndTheSessionGoesOn) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session(
      "frobnicate\nbreak :NOWHERE\nbreak %0104\nbreak %5000\nbreak %101B\nbreak 99\nbreak NOSUCH.ASM:3\n"
      "x/4 zork\nset R3 5\nset :LIMIT = 3\nprint R99\ndelete 7\nstep\nload\np :LIMIT\nquit\n");
  for (std::string_view line : {
           "Undefined command: \"frobnicate\". Try \"help\".",
           "No label :NOWHERE in COUNT.LST.",
           "No breakpoint at %0104: pages 00-07 (0000-0FFF) hold the board's start-up and are never written.",
           "No breakpoint at %5000: it lies outside the program in COUNT.LST.",
           "No breakpoint at %101B: it is inside the instruction at %101A.",
           "No code at or after line 99 of COUNT.ASM.",
           "No source \"NOSUCH.ASM\" in COUNT.LST.",
           "No register or label \"zork\"",
           "Write it as: set R3 = %10",
           ":LIMIT is a label of the program, not a place to set.",
           "No register or label \"R99\"",
           "No breakpoint number 7.",
           "The program is running: \"interrupt\" (or Ctrl+C in \"continue\") stops it.",
           ":LIMIT = %000A (10)",
       }) {
    EXPECT_THAT(out, HasSubstr(std::string(line))) << line;
  }
  EXPECT_THAT(out, HasSubstr("The program runs on."));
}

TEST(DebuggerSession, SaysWhenFlashHoldsAnotherProgramAndWhenThereIsNothingToLoad) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  d.session("load\nquit\n");
  d.board.dir.write("COUNT.ASM", ez8db_test::example("COUNT.ASM").replace(
                                     ez8db_test::example("COUNT.ASM").find("#%80"), 4, "#%40"));
  harness::run_with_stdin(MAVEK_PATH, "COUNT.ASM\n", d.board.dir.path());
  std::string out = d.session("interrupt\nquit\n");
  EXPECT_THAT(out, HasSubstr("The program in flash is not the one in COUNT.LST: at %102B flash holds %80, "
                             "the listing %40. \"load\" writes it."));
  std::remove(d.board.dir.file("COUNT.OJ1").c_str());
  out = d.session("load\nquit\n");
  EXPECT_THAT(out, HasSubstr("No object files beside COUNT.LST (COUNT.OJ1 ...): assemble the program with mavek first."));
}

TEST(DebuggerSession, WithoutAListingAddressesStillWork) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  d.session("load\nquit\n");
  std::string out = d.session("interrupt\nbreak %101A\ncontinue\nstep\nbreak :SHOW\nlist\nquit\n", "--port 3");
  EXPECT_THAT(out, HasSubstr("Breakpoint 1, %101A\tLDX %FD3,R3\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) step\n%101D\tCALL %102A\n"));
  EXPECT_THAT(out, HasSubstr("No label :SHOW (no listing was read)."));
  EXPECT_THAT(out, HasSubstr("No listing: start ez8db with the program's listing"));
}

// The board falls silent after the connect: each command says so in one
// line, nothing is planted, and the session still ends normally.
TEST(DebuggerSession, AChipThatStopsAnsweringGetsOneLinePerCommand) {
  DebugBoard d({}, ez8db_test::example("COUNT.ASM"), {"mute-after=3"});
  ASSERT_TRUE(d.ready());
  std::string out = d.session("interrupt\nbreak :SHOW\ninfo breakpoints\nquit\n");
  EXPECT_THAT(out, HasSubstr("(ez8db) interrupt\nNo echo from the debug adapter: check the cable and the COM port number.\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) break :SHOW\nThe breakpoint could not be planted: No echo"));
  EXPECT_THAT(out, HasSubstr("(ez8db) info breakpoints\nNo breakpoints.\n"));
  EXPECT_EQ(d.status, 0);
  EXPECT_FALSE(d.board.dir.exists("COUNT.BRK"));
}

TEST(DebuggerSession, APortThatDoesNotOpenSaysWhy) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session("quit\n", "--port 7 COUNT.LST");
  EXPECT_THAT(out, HasSubstr("COM7 (looked for COM7 in this folder"));
  EXPECT_THAT(out, HasSubstr("no such port."));
  EXPECT_EQ(d.status, 1);
}

}  // namespace

namespace {

// The README's "Debugging your program" session, taken from the README
// itself: its commands typed against the board give its text word for word.
TEST(DebuggerSession, TheReadmesSessionIsWhatTheDebuggerShows) {
  std::ifstream in(std::string(SOURCE_DIR) + "/README.md");
  std::string line, shown, commands;
  bool in_section = false, in_session = false;
  while (std::getline(in, line)) {
    if (line.starts_with("### ")) in_section = line == "### Debugging your program";
    if (!in_section) continue;
    if (line.starts_with("    Connected: ")) in_session = true;
    if (!in_session || !line.starts_with("    ")) continue;
    shown += line.substr(4) + "\n";
    if (line.starts_with("    (ez8db) ")) commands += line.substr(12) + "\n";
    if (line == "    The program runs on.") break;
  }
  ASSERT_FALSE(commands.empty()) << "README has no debugging session";
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  EXPECT_EQ(d.session(commands), shown);
}

}  // namespace
