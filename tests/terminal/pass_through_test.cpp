// Start-up, the port question, typing to the board, showing what it sends,
// and the menu.
#include <gtest/gtest.h>

#include "session.h"

namespace {

using namespace sunap_test;

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(PortQuestion, AsksAgainUntilTheAnswerIsAPort) {
  struct Case {
    const char* answers;  // every rejected answer, then the one that opens
    int port;
    size_t prompts;
  };
  const Case cases[] = {
      {"0\r100\rabc\r\r2.5\r", 2, 5},
      {"5.5\r", 6, 1},
      {"  7,8\r", 7, 1},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    harness::LinkedPty board(dir.path(), c.port);
    auto sunap = start_terminal(dir);
    ASSERT_TRUE(wait_shown(*sunap, "COM port number?(1-99)"));
    sunap->type(c.answers);
    ASSERT_TRUE(wait_shown(*sunap, "Ready\r\n")) << c.answers;
    EXPECT_EQ(count_of(sunap->output(), "COM port number?(1-99)"), c.prompts) << c.answers;
    EXPECT_EQ(count_of(sunap->output(), "\a"), c.prompts - 1) << c.answers;
    sunap->type("~3\r");
    EXPECT_EQ(sunap->wait_exit(), 0);
  }
}

TEST(PortQuestion, PortThatCannotBeOpenedEndsWithError) {
  harness::TempDir dir;
  auto sunap = start_terminal(dir);
  ASSERT_TRUE(wait_shown(*sunap, "COM port number?(1-99)"));
  sunap->type("42\r");
  EXPECT_TRUE(wait_shown(*sunap, "\aError\r\nCOM42 (looked for COM42 in this folder, "));
  EXPECT_TRUE(wait_shown(*sunap, "): no such port.\r\n\r\n"));
  EXPECT_EQ(sunap->wait_exit(), 0);
  EXPECT_EQ(sunap->output().find("Ready"), std::string::npos);
}

TEST(PassThrough, KeysGoToTheBoardAndItsBytesAreShown) {
  LinkedSession s;
  open_port(*s.sunap);
  s.sunap->type("a\r\x1b[A");
  EXPECT_EQ(s.board->receive(4), "a\r\xFF\x48");
  s.board->send("hello\r\nworld\x01\xFF");
  EXPECT_TRUE(wait_shown(*s.sunap, "hello\r\nworld"));
  // "~" opens the menu and is not sent; an unknown answer goes straight back.
  s.sunap->type("~");
  ASSERT_TRUE(wait_shown(*s.sunap, menu_prompt));
  s.sunap->type("x\rb");
  EXPECT_EQ(s.board->receive(5), "a\r\xFF\x48" "b");
  s.sunap->type("~");
  ASSERT_TRUE(wait_shown(*s.sunap, menu_prompt));
  s.sunap->type("3\r");
  EXPECT_EQ(s.sunap->wait_exit(), 0);
  EXPECT_EQ(s.board->received(), "a\r\xFF\x48" "b");
}

TEST(PassThrough, BoardOutputAtFullSpeedArrivesWholeAndInOrder) {
  LinkedSession s;
  open_port(*s.sunap);
  std::string block;
  for (int i = 0; i < 2000; ++i) block += "line " + std::to_string(i) + "\r\n";
  s.board->send(block);
  ASSERT_TRUE(wait_shown(*s.sunap, "line 1999\r\n", 30000));
  std::string shown = s.sunap->output();
  EXPECT_NE(shown.find(on_screen(block)), std::string::npos);
}

// A script feeding the keys: the run ends with status 0 when they run out,
// even while the board stays silent.
TEST(PassThrough, EndOfScriptedInputEndsTheRun) {
  harness::TempDir dir;
  harness::LinkedPty board(dir.path(), board_port);
  harness::RunResult run = harness::run_with_stdin(SUNAP_PATH, "5\nab", dir.path(), 10000);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Ready\n"), std::string::npos);
  EXPECT_EQ(board.receive(2), "ab");
}

TEST(Menu, OnlyExactAnswersChooseACommand) {
  LinkedSession s;
  open_port(*s.sunap);
  // Answers that choose nothing return to pass-through without "Ready".
  for (const char* answer : {"1 ", "", "4", "13"}) {
    size_t before = s.sunap->output().size();
    s.sunap->type("~");
    ASSERT_TRUE(wait_shown(*s.sunap, menu_prompt));
    s.sunap->type(std::string(answer) + "\rk");
    ASSERT_TRUE(s.board->receive(s.board->received().size() + 1).ends_with("k")) << answer;
    s.board->send("<");
    ASSERT_TRUE(wait_shown(*s.sunap, "<"));
    EXPECT_EQ(s.sunap->output().find("Ready", before), std::string::npos) << answer;
  }
  EXPECT_EQ(s.board->received(), "kkkk");
  // A leading blank is skipped: " 1" starts BOARD-->PC.
  s.sunap->type("~");
  ASSERT_TRUE(wait_shown(*s.sunap, menu_prompt));
  s.sunap->type(" 1\r");
  EXPECT_EQ(s.board->receive(6), "kkkk0\r");
}

}  // namespace
