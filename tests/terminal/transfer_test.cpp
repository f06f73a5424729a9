// BOARD-->PC and PC-->BOARD, against the virtual board and against the test
// playing the board for exact bytes.
#include <gtest/gtest.h>

#include "session.h"

namespace {

using namespace sunap_test;

TEST(BoardToPc, SavesTheBlockBetweenTheTildesAndShowsItAgain) {
  struct Case {
    std::string reply;
    std::string file;
  };
  const Case cases[] = {
      {"abc~DATA~xyz", "DATA\r\n"},
      {"~~", "\r\n"},
      {"head\r\n~one\r\ntwo\r\n~tail", "one\r\ntwo\r\n\r\n"},
  };
  for (const Case& c : cases) {
    harness::TempDir replies;
    replies.write("reply.bin", c.reply);
    BoardSession s({"--reply", replies.file("reply.bin")});
    open_port(*s.sunap);
    choose(*s.sunap, "1", "Save file name?");
    s.sunap->type("out.txt\r");
    // The capture is shown on its own line, then "Ready".
    EXPECT_TRUE(wait_shown(*s.sunap, "out.txt\r\n" + c.file + "Ready\r\n")) << c.reply;
    EXPECT_EQ(s.dir.read("out.txt"), c.file) << c.reply;
    if (c.reply.ends_with("xyz")) {
      EXPECT_TRUE(wait_shown(*s.sunap, "xyz"));
    }
    std::string before_save = s.sunap->output().substr(0, s.sunap->output().find("Save file"));
    EXPECT_EQ(before_save.find("abc"), std::string::npos);
  }
}

TEST(BoardToPc, KeysTypedWhileWaitingBeginTheFileName) {
  LinkedSession s;
  open_port(*s.sunap);
  choose(*s.sunap, "1", "");
  EXPECT_EQ(s.board->receive(2), "0\r");
  s.sunap->type("CAP");
  s.board->send("~X~");
  ASSERT_TRUE(wait_shown(*s.sunap, "Save file name?"));
  s.sunap->type(".TXT,ignored\r");
  ASSERT_TRUE(wait_shown(*s.sunap, "Ready\r\n"));
  EXPECT_EQ(s.dir.read("CAP.TXT"), "X\r\n");
  EXPECT_EQ(s.board->received(), "0\r");
}

TEST(BoardToPc, SaveFileThatCannotBeCreatedIsNamedAndTheCaptureStillShown) {
  LinkedSession s;
  open_port(*s.sunap);
  choose(*s.sunap, "1", "");
  EXPECT_EQ(s.board->receive(2), "0\r");
  s.board->send("~KEEP~");
  ASSERT_TRUE(wait_shown(*s.sunap, "Save file name?"));
  s.sunap->type("nodir/x.txt\r");
  EXPECT_TRUE(wait_shown(*s.sunap, "KEEP\r\nCannot write file \"nodir/x.txt\": the capture was not saved\r\nReady\r\n"));
  s.sunap->type("z");
  EXPECT_EQ(s.board->receive(3), "0\rz");
}

TEST(PcToBoard, SendsEveryLineEndedByCarriageReturnThenTheKeysTypedMeanwhile) {
  struct Case {
    std::string file;
    std::string sent;
  };
  const Case cases[] = {
      {"A\r\nB", "A\rB\r"},
      {"A\r\n\r\nB\r\n", "A\r\rB\r"},
      {"\n", "\r"},
      {std::string(60, 'x') + "\r\n", std::string(60, 'x') + "\r"},
  };
  for (const Case& c : cases) {
    LinkedSession s;
    s.dir.write("send.txt", c.file);
    open_port(*s.sunap);
    choose(*s.sunap, "2", "Load file name?");
    // "y" comes with the name, "z" once the sending has begun.
    s.sunap->type("send.txt\ry");
    ASSERT_FALSE(s.board->receive(1).empty());
    s.sunap->type("z");
    EXPECT_EQ(s.board->receive(c.sent.size() + 2), c.sent + "yz");
    EXPECT_TRUE(wait_shown(*s.sunap, "Ready\r\n"));
  }
}

// The board echoes each byte as it takes it, and the sending does not wait
// for the echoes: "Ready" may come in the middle of them (on a slow line
// always, on a loaded machine now and then), and the pass-through loop shows
// the rest after it. The screen holds the echoes in order around "Ready".
TEST(PcToBoard, ShowsTheBoardsEchoes) {
  const std::string echoes = "HELLO\rWORLD\r";
  for (const std::vector<std::string>& pace : {std::vector<std::string>{}, {"--baud", "300"}}) {
    std::string name = pace.empty() ? "at full speed" : "at 300 baud";
    BoardSession s(pace);
    s.dir.write("send.txt", "HELLO\r\nWORLD\r\n");
    open_port(*s.sunap);
    choose(*s.sunap, "2", "Load file name?");
    s.sunap->type("send.txt\r");
    ASSERT_TRUE(wait_shown(*s.sunap, "Ready\r\n")) << name;
    // The echoes shown so far lie between the answer's line and "Ready"
    // (neither text can be part of them).
    std::string shown = s.sunap->output();
    size_t ready = shown.rfind(on_screen("Ready\r\n"));
    size_t first_echo = shown.rfind(on_screen("send.txt\r\n"), ready) + on_screen("send.txt\r\n").size();
    std::string before = shown.substr(first_echo, ready - first_echo);
    ASSERT_TRUE(echoes.starts_with(before)) << name << ": " << before;
    EXPECT_TRUE(s.sunap->wait_for(echoes.substr(before.size()))) << name << ": " << s.sunap->output();
    s.sunap->type("~3\r");
    EXPECT_EQ(s.sunap->wait_exit(), 0) << name;
  }
}

TEST(PcToBoard, MissingOrEmptyFileEndsTheRun) {
  for (const char* name : {"missing.txt", "empty.txt"}) {
    LinkedSession s;
    s.dir.write("empty.txt", "");
    open_port(*s.sunap);
    choose(*s.sunap, "2", "Load file name?");
    s.sunap->type(std::string(name) + "\r");
    EXPECT_TRUE(wait_shown(*s.sunap, "\r\n\r\nFILE NOT FOUND\r\n\r\n")) << name;
    EXPECT_EQ(s.sunap->wait_exit(), 0) << name;
    EXPECT_EQ(s.board->received(), "") << name;
  }
}

TEST(PcToBoard, FileLongerThanTheLineTableIsRefusedBeforeSending) {
  LinkedSession s;
  std::string text;
  for (int i = 0; i < 1002; ++i) text += "x\r\n";
  s.dir.write("long.txt", text);
  open_port(*s.sunap);
  choose(*s.sunap, "2", "Load file name?");
  s.sunap->type("long.txt\r");
  EXPECT_TRUE(wait_shown(*s.sunap, 
      "File too long: \"long.txt\" has more than 1001 lines; nothing was sent\r\nReady\r\n"));
  s.sunap->type("q");
  EXPECT_EQ(s.board->receive(1), "q");
}

}  // namespace
