// The virtual board hanging up in the middle of a transfer: the terminal
// says so in one line, ends with status 0 and gives the user's terminal back
// as it found it.
#include <gtest/gtest.h>

#include "session.h"
#include "terminal_settings.h"

namespace {

using namespace sunap_test;

TEST(HangUpInATransfer, EndsWithOneLineAndTheTerminalRestored) {
  struct Row {
    const char* name;
    std::string reply;    // the board's answer to "0" CR
    std::string command;  // the transfer, as typed after "~"
    const char* hangup;   // bytes the board takes before it hangs up
  };
  const Row rows[] = {
      // The block's closing "~" never comes: the board hangs up right
      // after the "0" CR that asked for it.
      {"board to PC", "~the block begins, then the line drops", "1\r", "hangup-after=2"},
      // Ten of the file's 300 bytes reach the board.
      {"PC to board", "", "2\rsend.txt\r", "hangup-after=10"},
  };
  for (const Row& row : rows) {
    harness::TempDir replies;
    replies.write("reply.bin", row.reply);
    std::vector<std::string> options = {"--fault", row.hangup};
    if (!row.reply.empty()) options.insert(options.end(), {"--reply", replies.file("reply.bin")});
    BoardSession s(options);
    s.dir.write("send.txt", std::string(100, 'x') + "\r\n" + std::string(198, 'y'));
    // The board session's own terminal is left alone; this one runs under a
    // shell that shows the settings around it.
    s.sunap.reset();
    std::unique_ptr<harness::PtyProgram> shell =
        harness::start_with_settings_around(SUNAP_PATH, s.dir.path());
    open_port(*shell);
    shell->type("~");
    ASSERT_TRUE(shell->wait_for(menu_prompt)) << row.name;
    shell->type(row.command);
    EXPECT_TRUE(wait_shown(*shell,
                           "Connection lost: the board hung up or its port was unplugged\r\n"
                           "status=0"))
        << row.name << shell->output();
    EXPECT_EQ(shell->wait_exit(), 0) << row.name;
    harness::SettingsAround seen = harness::read_settings_around(shell->output());
    EXPECT_EQ(seen.status, 0) << row.name;
    EXPECT_FALSE(seen.before.empty()) << row.name;
    EXPECT_EQ(seen.before, seen.after) << row.name;
  }
}

}  // namespace
