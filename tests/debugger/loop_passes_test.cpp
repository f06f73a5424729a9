// Going round COUNT's loop again and again: a temporary breakpoint stops
// the first time only and leaves no BRK behind, and Enter after x/N goes
// on from where the last examine ended, by N, in each memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "debug_board.h"

using ez8db_test::DebugBoard;
using testing::HasSubstr;

namespace {

TEST(DebuggerLoop, ATemporaryBreakpointStopsOnceAndTakesItsBrkAlong) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  d.session("load\nquit\n");
  std::string loaded = d.page8();
  // :SHOW and :PAUSE are passed once per count; the third stop must be
  // :PAUSE again, the loop having passed :SHOW without stopping.
  std::string out = d.session("interrupt\ntbreak :SHOW\nbreak :PAUSE\ncontinue\ncontinue\ncontinue\n"
                              "info breakpoints\nx/1 pm :SHOW\nquit stop\n");
  EXPECT_THAT(out, HasSubstr("(ez8db) continue\nContinuing.\nTemporary breakpoint 1, %101A <:SHOW+0>"));
  EXPECT_THAT(out, HasSubstr("(ez8db) continue\nContinuing.\nBreakpoint 2, %102A <:PAUSE+0>"));
  EXPECT_THAT(out, HasSubstr("Breakpoint 2, %102A <:PAUSE+0> COUNT.ASM:34\t:PAUSE  LD      R4,#%80\n"
                             "(9 clocks since the last stop)\n"
                             "(ez8db) continue\nContinuing.\nBreakpoint 2, %102A <:PAUSE+0>"))
      << out;
  EXPECT_THAT(out, HasSubstr("Num  Type         Address  Where\n"
                             "2    breakpoint   %102A    <:PAUSE+0> COUNT.ASM:34  (hit 2 times)\n"));
  EXPECT_EQ(d.page8(), loaded);
}

// Each examine is followed by Enter twice: the rows go on by the count.
TEST(DebuggerLoop, EnterAfterExamineGoesOnByTheCount) {
  DebugBoard d;
  ASSERT_TRUE(d.ready());
  std::string out = d.session(
      "load\nuntil :SHOW\nset %124 = %44\nset %128 = %88\nx/4 %120\n\n\nx/3 pm %1000\n\n\nx/2 data %0010\n\n\nquit\n");
  EXPECT_THAT(out, HasSubstr("(ez8db) x/4 %120\n%120: 00 00 00 00\n(ez8db) \n%124: 44 00 00 00\n"
                             "(ez8db) \n%128: 88 00 00 00\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) x/3 pm %1000\n%1000 pm: 8D 10 03\n(ez8db) \n%1003 pm: 8F E9 0F\n"
                             "(ez8db) \n%1006 pm: 0F FE E9\n"));
  EXPECT_THAT(out, HasSubstr("(ez8db) x/2 data %0010\n%0010 data: FF FF\n(ez8db) \n%0012 data: FF FF\n"
                             "(ez8db) \n%0014 data: FF FF\n"));
}

}  // namespace
