// The real writer on a pseudo-terminal against the virtual board, as a user
// in a terminal would run it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <span>

#include "layer/text.h"
#include "board_session.h"
#include "pty_harness.h"
#include "vboard/ocd_chip.h"

using harness::PtyProgram;
using tibel_test::VirtualBoard;
using testing::HasSubstr;
using testing::Not;

namespace {

struct Writer {
  PtyProgram program;
  explicit Writer(const VirtualBoard& board) : program(TIBEL_PATH, {}, board.dir.path()) {}

  bool connect(std::string_view port = "3") {
    if (!program.wait_for("COM Port number?(1-99)")) return false;
    program.type(std::string(port) + "\r");
    return program.wait_for("Ready");
  }
  // Types a whole dialogue and waits until the prompt is back.
  bool command(std::string_view keys, std::string_view until = "Ready") {
    program.type(keys);
    return program.wait_for(until);
  }
  // What the screen shows, as lines ending in LF, without CR and escapes.
  std::string screen() { return tibel_test::screen_text(program.output()); }
};

std::string hex_line(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += layer::hex2_text(static_cast<uint8_t>(c));
  return out;
}

}  // namespace

TEST(WriterOnBoard, ConnectsShowsTheHelpAndQuits) {
  VirtualBoard board;
  ASSERT_TRUE(board.ready);
  Writer w(board);
  ASSERT_TRUE(w.connect());
  ASSERT_TRUE(w.command("x\r", "Ready"));
  w.program.type("q\r");
  EXPECT_EQ(w.program.wait_exit(), 0);
  std::string screen = w.screen();
  EXPECT_THAT(screen, HasSubstr("---------------\n TIBEL! Ver2.0 \n---------------\n"));
  EXPECT_THAT(screen, HasSubstr("COM Port number?(1-99)3\nOCD Revision=01.10\n"
                                "Connected to Z8F6423FT020SC"));
  EXPECT_THAT(screen, HasSubstr("\nReady\n#x\n r = (R)ead\n w = (W)rire\n e = (E)rase\n"
                                " c = (C)RC\n q = (Q)uit\n\nReady\n#q\n"));
  EXPECT_TRUE(screen.ends_with("#q\n")) << screen;
}

// Writing 00s, erasing and writing the program: the read-back only equals the
// program when the erase really happened (flash bits only go from 1 to 0).
TEST(WriterOnBoard, ErasesWritesReadsBackAndShowsTheCrc) {
  VirtualBoard board;
  ASSERT_TRUE(board.ready);
  const std::string program =
      "\x0F\x8B\xFD\x31\x42\x53\x64\x75\x86\x97\xA8\xB9\xCA\xDB\xEC\xFD\x0E";
  board.dir.write("ZERO.OJ1", "10000011" + std::string(0x22, '0') + "\r\n");
  board.dir.write("PROG.OJ1", "10000011" + hex_line(program) + "\r\n");
  Writer w(board);
  ASSERT_TRUE(w.connect());
  ASSERT_TRUE(w.command("w\rZERO.OJ1\r", "Ready"));
  ASSERT_TRUE(w.command("e\r08\ry", "Erased"));
  ASSERT_TRUE(w.command("w\rPROG.OJ1\r", "Ready"));
  ASSERT_TRUE(w.command("r\r1000\r11\r", "Ready"));
  ASSERT_TRUE(w.command("r\rFFF0\r20\r", "Ready"));
  ASSERT_TRUE(w.command("c\r", "Ready"));
  w.program.type("q\r");
  EXPECT_EQ(w.program.wait_exit(), 0);

  std::string flash = board.flash();
  ASSERT_EQ(flash.size(), vboard::flash_size);
  EXPECT_EQ(flash.substr(0x1000, program.size()), program);
  EXPECT_EQ(flash.substr(0x1000 + program.size(), 0x200 - program.size()),
            std::string(0x200 - program.size(), '\xFF'));
  std::string screen = w.screen();
  EXPECT_THAT(screen, HasSubstr("Erase Page? (hh=08-7F) 08\nErase 1000-11FF?(y/n)\n***Erased\n"));
  EXPECT_THAT(screen, HasSubstr("START=1000 SIZE=0011\n" + hex_line(program) + "\n"));
  EXPECT_THAT(screen, HasSubstr("\n\n1000:0F 8B FD 31 42 53 64 75 86 97 A8 B9 CA DB EC FD \n"
                                "1010:0E \n\nReady"));
  EXPECT_THAT(screen, HasSubstr("\nFFF0:FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n"
                                "0000:FF FF"));
  uint16_t crc =
      vboard::program_crc(std::span(reinterpret_cast<const uint8_t*>(flash.data()), flash.size()));
  EXPECT_THAT(screen, HasSubstr("#c\nCRC=" + layer::hex4_text(crc) + "\n"));
}

TEST(WriterOnBoard, PageZeroOpensOnlyAfterTheHiddenWord) {
  VirtualBoard board;
  ASSERT_TRUE(board.ready);
  board.dir.write("BOOT.OJ1", "000000028DAB");
  Writer w(board);
  ASSERT_TRUE(w.connect());
  ASSERT_TRUE(w.command("e\r00\r", "Cancled"));
  ASSERT_TRUE(w.command("w\rBOOT.OJ1\r", "ADDRESS ERROR"));
  ASSERT_TRUE(w.command(TIBEL_HIDDEN_WORD "\r", "*** " TIBEL_HIDDEN_WORD " ***"));
  ASSERT_TRUE(w.command("e\r00\ry", "Erased"));
  ASSERT_TRUE(w.command("w\rBOOT.OJ1\r", "8DAB"));
  ASSERT_TRUE(w.command("r\r0\r2\r", "0000:8D AB"));
  w.program.type("q\r");
  EXPECT_EQ(w.program.wait_exit(), 0);
  EXPECT_EQ(board.flash().substr(0, 3), "\x8D\xAB\xFF");
  EXPECT_THAT(w.screen(), HasSubstr("Erase Page? (hh=00-7F) 00\nErase 0000-01FF?(y/n)\n"));
}

TEST(WriterOnBoard, ThePortAnswerIsRoundedAndCheckedBeforeAnythingOpens) {
  struct Case {
    const char* answer;
    bool connects;
  };
  for (const Case& c : {Case{"3.5", true}, Case{"4.5", true}, Case{"4,9", true}, Case{"0", false}, Case{"100", false},
                        Case{"abc", false}, Case{"", false}, Case{"5", false}}) {
    VirtualBoard board({}, 4);
    ASSERT_TRUE(board.ready);
    Writer w(board);
    ASSERT_TRUE(w.program.wait_for("COM Port number?(1-99)"));
    w.program.type(std::string(c.answer) + "\r");
    if (c.connects) {
      EXPECT_TRUE(w.program.wait_for("Ready")) << c.answer;
      w.program.type("q\r");
    }
    EXPECT_EQ(w.program.wait_exit(), 0) << c.answer;
    if (!c.connects) {
      EXPECT_THAT(w.screen(), Not(HasSubstr("OCD"))) << c.answer;
      EXPECT_THAT(w.program.output(), HasSubstr("\a")) << c.answer;
    }
  }
}

// After the beep one line says why the port did not open and what COMn was
// looked up as, for a terminal that does not ring.
TEST(WriterOnBoard, APortThatDoesNotOpenIsExplainedAfterTheBeep) {
  VirtualBoard board;
  ASSERT_TRUE(board.ready);
  Writer holder(board);
  ASSERT_TRUE(holder.connect());
  std::string pty = std::filesystem::read_symlink(board.dir.file("COM3")).string();
  struct Case {
    const char* port;
    std::string says;
  };
  const Case cases[] = {
      {"3", "COM3 (./COM3 -> " + pty + ") is in use by another program.\n\n"},
      {"5", "COM5 (looked for COM5 in this folder, "},
  };
  for (const Case& c : cases) {
    Writer w(board);
    ASSERT_TRUE(w.program.wait_for("COM Port number?(1-99)"));
    w.program.type(std::string(c.port) + "\r");
    EXPECT_EQ(w.program.wait_exit(), 0) << c.port;
    EXPECT_THAT(w.screen(), HasSubstr(std::string("COM Port number?(1-99)") + c.port + "\n\a" + c.says))
        << c.port;
  }
  holder.program.type("q\r");
  EXPECT_EQ(holder.program.wait_exit(), 0);
}

// The chip answers in milliseconds; silence gives one line within seconds,
// never a hang: at connect the writer ends, later the prompt comes back.
TEST(WriterOnBoard, ASilentBoardGivesOneClearLineAndNeverHangs) {
  const std::string no_echo =
      "No echo from the debug adapter: check the cable and the COM port number.";
  const std::string no_answer =
      "The chip did not answer: check the board's power and the debug cable.";
  struct Case {
    const char* fault;
    const char* keys;  // after connect
    std::string line;
  };
  const Case cases[] = {
      {"no-adapter", "", no_echo},
      {"no-chip", "", no_answer},
      {"mute-after=29", "c\r", no_echo},  // connect takes 29 bytes
      {"busy", "e\r08\ry",
       "The flash stayed busy: the erase was not confirmed. Erase the page again."},
  };
  for (const Case& c : cases) {
    VirtualBoard board({c.fault});
    ASSERT_TRUE(board.ready);
    Writer w(board);
    ASSERT_TRUE(w.program.wait_for("COM Port number?(1-99)"));
    w.program.type("3\r");
    if (*c.keys) {
      ASSERT_TRUE(w.program.wait_for("Ready")) << c.fault;
      w.program.type(c.keys);
      EXPECT_TRUE(w.program.wait_for(c.line)) << c.fault;
      EXPECT_TRUE(w.program.wait_for("Ready")) << c.fault;
      w.program.type("q\r");
    } else {
      EXPECT_TRUE(w.program.wait_for(c.line)) << c.fault;
    }
    EXPECT_EQ(w.program.wait_exit(), 0) << c.fault;
  }
}
