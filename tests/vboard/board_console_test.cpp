// The board's console on a terminal: the start line names every part's
// key, and the status line never grows past the terminal's width (a
// wrapped line would stay behind at every rewrite).
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/pty_harness.h"
#include "vboard/board_console.h"

namespace vboard {
namespace {

TEST(BoardConsole, TheStatusLineIsCutToTheColumnsLessOne) {
  struct Case {
    const char* text;
    int columns;
    const char* shown;
  };
  const Case cases[] = {
      {"running  PC=1000", 80, "running  PC=1000"},
      {"abcdef", 6, "abcde"},
      {"abcdef", 7, "abcdef"},
      {"K \xC3\xA9t\xC3\xA9", 5, "K \xC3\xA9t"},  // a character is all its bytes
      {"abc", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_columns(c.text, c.columns), c.shown) << c.text << " " << c.columns;
}

// Six switches with long names make the status line far longer than the
// pseudo-terminal's 80 columns; every rewrite (CR, the text, erase to the
// end of the line) stays within 79.
TEST(BoardConsole, TheStartLineNamesThePartsKeysAndTheStatusNeverWraps) {
  harness::TempDir dir;
  std::string board;
  for (char n = '1'; n <= '6'; ++n) board += "switch LONGSWITCHNAME" + std::string(1, n) + " PE" + char(n - 1) + " key " + n + "\n";
  board += "pot KNOB PB0 keys -+\n";
  dir.write("long.board", board);
  harness::PtyProgram run(VBOARD_PATH, {"--mode", "ocd", "--port", "3", "--board", "long.board"}, dir.path());
  ASSERT_TRUE(run.wait_for("keys: r reset, s stop/run, v registers, 1 LONGSWITCHNAME1, 2 LONGSWITCHNAME2, "
                           "3 LONGSWITCHNAME3, 4 LONGSWITCHNAME4, 5 LONGSWITCHNAME5, 6 LONGSWITCHNAME6, "
                           "-/+ KNOB; Ctrl+C ends the board\r\n"));
  ASSERT_TRUE(run.wait_for("\x1b[K"));
  run.type("6");  // the last switch flips: the line is rewritten
  ASSERT_TRUE(run.wait_for("\x1b[K"));
  run.type("\x03");
  EXPECT_EQ(run.wait_exit(), 0);
  std::string out = run.output();
  size_t lines = 0;
  for (size_t end = out.find("\x1b[K"); end != std::string::npos; end = out.find("\x1b[K", end + 1)) {
    size_t start = out.rfind('\r', end);
    ASSERT_NE(start, std::string::npos);
    EXPECT_LE(end - start - 1, 79u) << out.substr(start + 1, end - start - 1);
    lines += end > start + 1;
  }
  EXPECT_GE(lines, 2u) << out;
}

}  // namespace
}  // namespace vboard
