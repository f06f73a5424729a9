// Tab at the prompt: which words complete what is typed (commands, info's
// subcommands, labels, registers), what Tab puts in the line, and the same
// typed on a terminal through libedit. Also the start that had to stop a
// running program to put back a killed session's breakpoints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include "debug_board.h"
#include "debugger/line_input.h"
#include "debugger/session.h"

using ez8db_test::DebugBoard;
using harness::PtyProgram;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

ez8db::Session count_session() {
  harness::TempDir dir;
  dir.write("COUNT.ASM", ez8db_test::example("COUNT.ASM"));
  harness::run_with_stdin(MAVEK_PATH, "COUNT.ASM\n", dir.path());
  ez8db::Session s;
  s.listing = ez8db::parse_listing(dir.read("COUNT.LST"), "COUNT.ASM");
  return s;
}

TEST(Completion, WordsForWhatIsTyped) {
  ez8db::Session s = count_session();
  ASSERT_FALSE(s.listing.labels.empty());
  EXPECT_THAT(ez8db::completions(s, "disas"), ElementsAre("disassemble"));
  EXPECT_THAT(ez8db::completions(s, "  ba"), ElementsAre("backtrace"));
  EXPECT_THAT(ez8db::completions(s, "de"), ElementsAre("delete", "detach"));
  EXPECT_THAT(ez8db::completions(s, "info br"), ElementsAre("breakpoints"));
  EXPECT_THAT(ez8db::completions(s, "i s"), ElementsAre("source", "spi", "stack", "symbol"));
  EXPECT_THAT(ez8db::completions(s, "info uart"), ElementsAre("uart0", "uart1"));
  EXPECT_THAT(ez8db::completions(s, "break :S"), ElementsAre(":SHOW", ":SPH", ":SPL", ":START"));
  EXPECT_THAT(ez8db::completions(s, "b :sh"), ElementsAre(":SHOW"));
  EXPECT_THAT(ez8db::completions(s, "p/x R1"), ElementsAre("R1", "R10", "R11", "R12", "R13", "R14", "R15"));
  EXPECT_THAT(ez8db::completions(s, "set u0ct"), ElementsAre("U0CTL0", "U0CTL1"));
  EXPECT_THAT(ez8db::completions(s, "x/4x pm :PAU"), ElementsAre(":PAUSE"));
  EXPECT_THAT(ez8db::completions(s, "p PAD"), ElementsAre("PADD"));  // a port's sub-register too
  EXPECT_THAT(ez8db::completions(s, "info registers PAO"), ElementsAre("PAOC", "PAOUT"));
  EXPECT_THAT(ez8db::completions(s, "zzz"), IsEmpty());
}

TEST(Completion, WhatTabPutsInTheLine) {
  ez8db::TabAnswer one = ez8db::tab_answer("b :sh", {":SHOW"});
  EXPECT_EQ(one.replaced, 3u);
  EXPECT_EQ(one.word, ":SHOW ");
  ez8db::TabAnswer shared = ez8db::tab_answer("set u0c", {"U0CTL0", "U0CTL1"});
  EXPECT_EQ(shared.word, "U0CTL");
  EXPECT_THAT(shared.choices, IsEmpty());
  ez8db::TabAnswer listed = ez8db::tab_answer("p R1", {"R1", "R10"});
  EXPECT_EQ(listed.word, "R1");
  EXPECT_THAT(listed.choices, ElementsAre("R1", "R10"));
  ez8db::TabAnswer none = ez8db::tab_answer("p zz", {});
  EXPECT_EQ(none.word, "zz");
}

struct Debugger {
  PtyProgram program;
  explicit Debugger(DebugBoard& d) : program(EZ8DB_PATH, {"--port", "3", "COUNT.LST"}, d.board.dir.path()) {}
};

// Typed on a terminal: Tab completes a command, a label and a register, and
// a second Tab lists the choices; Tab never lands in the line as a character.
TEST(Completion, TabOnTheTerminal) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  d.session("load\nquit\n");
  Debugger db(d);
  ASSERT_TRUE(db.program.wait_for("(ez8db) "));
  db.program.type("interr\t\r");
  ASSERT_TRUE(db.program.wait_for("Interrupted, %10"));
  db.program.type("tbr\t:SH\t\r");
  ASSERT_TRUE(db.program.wait_for("Temporary breakpoint 1 at %101A: COUNT.ASM:25")) << db.program.output();
  db.program.type("c\r");
  ASSERT_TRUE(db.program.wait_for("Temporary breakpoint 1, %101A"));
  db.program.type("i r\tR1\t\t");
  ASSERT_TRUE(db.program.wait_for("R1  R10  R11  R12  R13  R14  R15")) << db.program.output();
  db.program.mark_all_seen();
  db.program.type("\r");
  ASSERT_TRUE(db.program.wait_for("R1 = %")) << db.program.output();
  db.program.type("quit\r");
  EXPECT_EQ(db.program.wait_exit(), 0);
}

// A session killed while the program ran left BRKs in flash: the next start
// stops the program to put them back, and says so.
TEST(StartUp, SaysWhenPuttingBreakpointsBackStoppedTheProgram) {
  std::string source = ez8db_test::example("COUNT.ASM") + ":NEVER  NOP\n        RET\n";
  DebugBoard d({}, source);
  ASSERT_TRUE(d.ready());
  d.session("load\nquit\n");
  {
    Debugger db(d);
    ASSERT_TRUE(db.program.wait_for("(ez8db) "));
    db.program.type("break :NEVER\r");
    ASSERT_TRUE(db.program.wait_for("Breakpoint 1 at"));
    db.program.type("continue\r");
    ASSERT_TRUE(db.program.wait_for("Continuing."));
    kill(db.program.pid(), SIGKILL);
    db.program.wait_exit();
  }
  std::string out = d.session("quit\n");
  EXPECT_THAT(out, HasSubstr("Put back page 08"));
  EXPECT_THAT(out, HasSubstr("The program was running: putting the breakpoints back stopped it.\n"
                             "The program is stopped at %10"));
}

}  // namespace
