// What a gdb user types, typed against the board: HALT, the stack walk,
// format letters, the commands gdb has, and help and the manual naming
// them all. Each script is what such a user typed; the lines checked are
// what the debugger must answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "debug_board.h"

using ez8db_test::DebugBoard;
using testing::HasSubstr;
using testing::Not;

namespace {

// Two calls deep with a byte pushed between the return addresses, a string
// in program memory, then HALT with interrupts off.
const std::string sum_program =
    ":SPH    EQU     %FFE\n"
    ":SPL    EQU     %FFF\n"
    ":TEXT   EQU     %1100\n"
    "        ORG     %1000\n"
    "        JP      :START\n"
    ":START  DI\n"
    "        LDX     :SPH,#%0F\n"
    "        LDX     :SPL,#%00\n"
    "        SRP     #%20\n"
    "        LD      R3,#5\n"
    "        CALL    :OUTER\n"
    ":DONE   HALT\n"
    ":SUM    ADD     %23,#1\n"
    "        PUSH    %23\n"
    "        CALL    :INNER\n"
    "        POP     %23\n"
    "        RET\n"
    ":OUTER  CALL    :SUM\n"
    "        RET\n"
    ":INNER  LD      R4,#%41\n"
    ":LOOP   INC     R4\n"
    "        CP      %24,#%44\n"
    "        JR      /NE,:LOOP\n"
    "        RET\n"
    "        ORG     %1100\n"
    "        DB      %48\n"
    "        DB      %49\n"
    "        DB      %0D\n"
    "        DB      %00\n";

constexpr std::string_view halt_line = "PC %1014 is past %1013 <:DONE+0> COUNT.ASM:12\t:DONE   HALT";
constexpr std::string_view asleep =
    "The CPU sleeps in HALT mode with interrupts off: nothing but a reset wakes it. \"run\" or \"reset\" starts "
    "the program again.";

void expect_lines(const std::string& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) EXPECT_THAT(out, HasSubstr(std::string(line))) << line;
}

// After a HALT with interrupts off, step, next, continue, finish, until and
// jump say once what wakes the CPU (set pc does not); the stop line is the
// HALT's own; a later start tells a sleeping CPU from a running one.
TEST(GdbHabits, AHaltSaysWhatWakesItAndShowsItsOwnLine) {
  DebugBoard d({}, sum_program);
  ASSERT_TRUE(d.ready());
  std::string out = d.session("load\ncontinue\nset pc = :START\nstep\nnext\ncontinue\nfinish\nuntil :SUM\n"
                              "jump :START\nbt\nquit stop\n");
  EXPECT_THAT(out, HasSubstr("Continuing.\nHalted (HALT with interrupts off): " + std::string(halt_line) + "\n"));
  for (std::string_view command : {"step", "next", "continue", "finish", "until :SUM", "jump :START"})
    EXPECT_THAT(out, HasSubstr("(ez8db) " + std::string(command) + "\n" + std::string(asleep) + "\n")) << command;
  EXPECT_THAT(out, HasSubstr("(ez8db) bt\n#0  %1003 <:START+0> COUNT.ASM:6\t:START  DI\n"));
  out = d.session("set pc = %1014\nquit stop\n");  // set pc moved PC, the CPU still sleeps
  EXPECT_THAT(out, HasSubstr("The program is stopped in HALT mode: %1003 <:START+0>"));
  out = d.session("quit stop\n");
  EXPECT_THAT(out, HasSubstr("The program is stopped in HALT mode: " + std::string(halt_line) + "\n"));
  d.session("quit\n");  // leaves debug mode: the CPU goes on sleeping
  out = d.session("quit\n");
  EXPECT_THAT(out, HasSubstr("Connected: on-chip debugger revision 01.10.\n"
                             "The program sleeps in HALT mode (an interrupt or a reset wakes it).\n"));
  out = d.session("run\nquit\n");  // run starts it again
  EXPECT_THAT(out, HasSubstr("(ez8db) run\nHalted (HALT with interrupts off): " + std::string(halt_line)));
}

TEST(GdbHabits, BacktraceWalksTheCallsPastAPushedByte) {
  DebugBoard d({}, sum_program);
  ASSERT_TRUE(d.session("load\nquit stop\n").find("Reset, %1000") != std::string::npos);
  std::string out = d.session("break :INNER\ncontinue\nbt\nwhere\nbacktrace 2\nup\ninfo frame\nup 5\nup\ndown\ndown\n"
                              "down\nframe 2\nframe\nstep\nframe\nquit\n");
  const std::string frames =
      "#0  %1023 <:INNER+0> COUNT.ASM:20\t:INNER  LD      R4,#%41\n"
      "#1  %1019 <:SUM+5> COUNT.ASM:15\t        CALL    :INNER\n"
      "#2  %101F <:OUTER+0> COUNT.ASM:18\t:OUTER  CALL    :SUM\n"
      "#3  %1010 <:START+13> COUNT.ASM:11\t        CALL    :OUTER\n";
  EXPECT_THAT(out, HasSubstr("(ez8db) bt\n" + frames + "(ez8db) where\n" + frames));
  EXPECT_THAT(out, HasSubstr("(ez8db) backtrace 2\n#0  %1023 <:INNER+0> COUNT.ASM:20\t:INNER  LD      R4,#%41\n"
                             "#1  %1019 <:SUM+5> COUNT.ASM:15\t        CALL    :INNER\n(More stack frames follow...)\n"));
  expect_lines(out, {
                        "(ez8db) up\n#1  %1019 <:SUM+5> COUNT.ASM:15\t        CALL    :INNER\n",
                        "(ez8db) info frame\nStack level 1, %1019 <:SUM+5> COUNT.ASM:15\t        CALL    :INNER\n"
                        " returns to %1022 <:OUTER+3> (saved at %EFC), caller frame 2\n called frame 0\n",
                        "(ez8db) up 5\n#3  %1010 <:START+13> COUNT.ASM:11",
                        "(ez8db) up\nInitial frame selected; you cannot go up.\n",
                        "(ez8db) down\n#2  %101F",
                        "(ez8db) frame 2\n#2  %101F <:OUTER+0>",
                        "(ez8db) frame\n#2  %101F <:OUTER+0>",
                        "(ez8db) step\n%1025 <:LOOP+0> COUNT.ASM:21",
                        "(ez8db) frame\n#0  %1025 <:LOOP+0>",  // a stop selects frame 0 again
                    });
}

// A stop in an interrupt routine: its frame is the interrupt's, with FLAGS.
TEST(GdbHabits, BacktraceShowsAnInterruptFrameWithItsFlags) {
  DebugBoard d({}, ez8db_test::example("TIMER.ASM"));
  ASSERT_TRUE(d.ready());
  std::string out = d.session("load\nbreak :TICK\ncontinue\nbt\nup\ninfo frame\ndown\ninfo frame\nquit\n");
  EXPECT_THAT(out, HasSubstr("(ez8db) bt\n#0  %1047 <:TICK+0> COUNT.ASM:53\t:TICK   XORX"));
  EXPECT_THAT(out, HasSubstr("\n#1  <interrupt, FLAGS %"));
  EXPECT_THAT(out, HasSubstr("> %1045 <:SLEEP+1> COUNT.ASM:50\t        JR      :SLEEP\n(ez8db) up\n"));
  EXPECT_THAT(out, HasSubstr(" an interrupt: IRET returns to %1045 with FLAGS %"));
  EXPECT_THAT(out, HasSubstr(" outermost frame: no return address above it on the stack\n interrupted by frame 0\n"));
}

TEST(GdbHabits, FormatLettersAndAssignmentInPrint) {
  DebugBoard d({}, sum_program);
  ASSERT_TRUE(d.ready());
  std::string out = d.session(
      "load\nbreak :INNER\ncontinue\np/x R3\np/d R3\np/c R4\np/t R3\np/o R3\np/u %23\np/x pc\np/q R3\np/x\n"
      "p R3 = 200\np/d R3\np/u R3\np/x RR2\nx/4x %20\nx/4xb %20\nx/2d %23\nx/2c %1100\nx/s :TEXT\nx/s pm %1100\n"
      "x/3i :SUM\nx/2i $pc\nx/4q %20\nx/4h %20\ndisplay/i $pc\ndisplay/x R3\nstep\nquit\n");
  expect_lines(out, {
                        "(ez8db) p/x R3\nR3 = %06\n",
                        "(ez8db) p/d R3\nR3 = 6\n",
                        "(ez8db) p/c R4\nR4 = 0 '\\0'\n",
                        "(ez8db) p/t R3\nR3 = 00000110\n",
                        "(ez8db) p/o R3\nR3 = 06\n",
                        "(ez8db) p/u %23\n%023 = 6\n",
                        "(ez8db) p/x pc\nPC = %1023\n",
                        "(ez8db) p/q R3\nFormat letter \"q\" is not known here: the letters are x d u o t c.\n",
                        "(ez8db) p/x\nprint what?",
                        "(ez8db) p R3 = 200\nR3 = %C8 (200)\n",
                        "(ez8db) p/d R3\nR3 = -56\n",
                        "(ez8db) p/u R3\nR3 = 200\n",
                        "(ez8db) x/4x %20\n%020: 00 00 00 C8\n",
                        "(ez8db) x/4xb %20\n%020: 00 00 00 C8\n",
                        "(ez8db) x/2d %23\n%023: -56 0\n",
                        "(ez8db) x/2c %1100\n%1100 pm: 'H' 'I'\n",
                        "(ez8db) x/s :TEXT\n%1100 pm: \"HI\\r\"\n",
                        "(ez8db) x/s pm %1100\n%1100 pm: \"HI\\r\"\n",
                        "(ez8db) x/3i :SUM\n   %1014 <:SUM+0>:\tADD %23,#%01\n   %1017 <:SUM+3>:\tPUSH %23\n"
                        "   %1019 <:SUM+5>:\tCALL :INNER\n",
                        "(ez8db) x/2i $pc\n=> %1023 <:INNER+0>:\tLD R4,#%41\n   %1025 <:LOOP+0>:\tINC R4\n",
                        "(ez8db) x/4q %20\nFormat letter \"q\" is not known here: the letters are x d u o t c s i",
                        "(ez8db) x/4h %20\nFormat letter \"h\" is not known here",
                        "(ez8db) display/i $pc\n1: x/i $pc\n=> %1023 <:INNER+0>:\tLD R4,#%41\n(ez8db) display/x R3\n"
                        "2: R3 = %C8\n(ez8db) step\n",
                        "1: x/i $pc\n=> %1025 <:LOOP+0>:\tINC R4\n2: R3 = %C8\n(ez8db) quit",
                    });
  EXPECT_THAT(out, Not(HasSubstr("No register or label \"/")));
}

// The commands that answered "Undefined command", and the forms of info,
// list, display and disassemble that did not do what gdb does.
TEST(GdbHabits, CommandsGdbHas) {
  DebugBoard d({}, sum_program);
  ASSERT_TRUE(d.ready());
  std::string out = d.session(
      "start\nbreak :INNER\nclear :INNER\ninfo breakpoints\ntbreak :LOOP\njump :SUM\nclear\ni r pc\n"
      "info registers R6\ninfo registers R6 sp\ninfo line\ninfo line :SUM\ninfo symbol %1015\ninfo symbol :TEXT\n"
      "info symbol %5000\ninfo source\ninfo all-registers\ninfo line2\ninfo\nlist 13,15\nlist COUNT.ASM:20,21\n"
      "display R3\ndisplay R4\ndisassemble :SUM\nshell echo from the shell\nkill\ndetach\ninfo breakpoints\nkill\n"
      "interrupt\nstart\nquit\n");
  expect_lines(out, {
                        "(ez8db) start\nFlash does not hold the listing's program: loading it first.\nLoaded COUNT.OJ1",
                        "(ez8db) clear :INNER\nDeleted breakpoint 1\n(ez8db) info breakpoints\nNo breakpoints.\n",
                        "(ez8db) jump :SUM\nJumping to %1014 <:SUM+0> COUNT.ASM:13\t:SUM    ADD     %23,#1\nContinuing.\n"
                        "Temporary breakpoint 2, %1025 <:LOOP+0> COUNT.ASM:21",
                        "(ez8db) clear\nNo breakpoint at %1025.\n",
                        "(ez8db) i r pc\nPC = %1025 <:LOOP+0>\n",
                        "(ez8db) info registers R6\nR6 = %00 (0)\n(ez8db) info registers R6 sp\nR6 = %00 (0)\nSP = %",
                        "(ez8db) info line\nLine 21 of \"COUNT.ASM\" starts at address %1025 <:LOOP+0> and ends at "
                        "%1026 <:LOOP+1>.\n",
                        "(ez8db) info line :SUM\nLine 13 of \"COUNT.ASM\" starts at address %1014 <:SUM+0> and ends at "
                        "%1017 <:SUM+3>.\n",
                        "(ez8db) info symbol %1015\n:SUM+1 in COUNT.ASM:13\n",
                        "(ez8db) info symbol :TEXT\n:TEXT (a value the program names, not code)\n",
                        "(ez8db) info symbol %5000\nNo symbol matches %5000.\n",
                        "(ez8db) info source\nCurrent source file is COUNT.ASM.\nListing COUNT.LST: 29 lines, 6 code "
                        "labels; sources COUNT.ASM.\n",
                        "(ez8db) info all-registers\nR0  %",
                        "FLAGS %",
                        "U0CTL0  %F42 = %",
                        "(ez8db) info line2\nUndefined info command: \"line2\". info takes: registers, all-registers, "
                        "breakpoints, display, frame, stack, line, symbol, source, history, cycles, io, ports, ",
                        "(ez8db) info\ninfo takes: registers, ",
                        "(ez8db) list 13,15\n     13\t:SUM    ADD     %23,#1\n     14\t        PUSH    %23\n"
                        "     15\t        CALL    :INNER\n(ez8db)",
                        "(ez8db) list COUNT.ASM:20,21\n     20\t:INNER  LD      R4,#%41\n=>   21\t:LOOP   INC     R4\n(ez8db)",
                        "(ez8db) display R4\n2: R4 = %",
                        "(ez8db) disassemble :SUM\nDump of assembler code from %1014:\n   %1014 <:SUM+0>:\tADD %23,#%01\n"
                        "   %1017 <:SUM+3>:\tPUSH %23\n   %1019 <:SUM+5>:\tCALL :INNER\n   %101C <:SUM+8>:\tPOP %23\n"
                        "   %101E <:SUM+10>:\tRET\nEnd of assembler dump.\n",
                        "(ez8db) shell echo from the shell\nfrom the shell\n",
                        "(ez8db) kill\nThe program is not running (it stands at %1025).\n",
                        "(ez8db) detach\nThe program runs on.\nDetached: the breakpoints are out of flash; "
                        "\"interrupt\" stops the program again.\n(ez8db) info breakpoints\nNo breakpoints.\n",
                        "(ez8db) kill\nThe program is stopped at %10",
                        "\n\"run\" or \"start\" starts it again; the breakpoints stay.\n",
                        "(ez8db) interrupt\nThe program is not running.\n",
                        "(ez8db) start\nReset, %1000 COUNT.ASM:5",
                    });
  // display EXPR shows the new display alone, as gdb does.
  EXPECT_THAT(out, HasSubstr("(ez8db) display R4\n2: R4 = %"));
  EXPECT_THAT(out, Not(HasSubstr("(ez8db) display R4\n1: ")));
}

// Every command the table has is in help's text and in the manual page.
TEST(GdbHabits, HelpAndTheManualNameEveryCommand) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session("help\nquit\n");
  std::ifstream in(std::string(SOURCE_DIR) + "/man/ez8db.1");
  std::ostringstream man;
  man << in.rdbuf();
  for (std::string_view command :
       {"start", "run", "continue", "step", "next", "finish", "until", "jump", "reset", "interrupt", "kill", "load",
        "break", "tbreak", "delete", "clear", "backtrace", "bt", "where", "frame", "up", "down", "info frame",
        "info registers", "info all-registers", "print", "set", "x/", "list", "disassemble", "display", "undisplay",
        "info line", "info symbol", "info source", "quit", "detach", "shell"}) {
    EXPECT_THAT(out, HasSubstr(std::string(command))) << command << " is not in help";
    EXPECT_THAT(man.str(), HasSubstr(std::string(command))) << command << " is not in man/ez8db.1";
  }
}

}  // namespace
