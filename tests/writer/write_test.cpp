// The write command: object files read, checked and programmed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frames.h"
#include "pty_harness.h"
#include "scripted.h"
#include "writer/loader.h"

using namespace tibel;
using testing::HasSubstr;

namespace {

struct WriteBench : Bench {
  harness::TempDir dir;
  // Writes the object file, runs "w" with its name and returns what was
  // sent for the command (quit's lock left off).
  std::string write(std::string_view contents, Mode mode = Mode::restricted) {
    dir.write("PROG.OJ1", contents);
    session.mode = mode;
    EXPECT_TRUE(connect());
    run({"w", name()});
    std::string sent = board.take_sent();
    EXPECT_TRUE(sent.ends_with(lock));
    return sent.substr(0, sent.size() - std::min(sent.size(), lock.size() + 1));
  }
  std::string name() const { return dir.file("PROG.OJ1"); }
};

}  // namespace

TEST(WriteCommand, ProgramsTheSegmentAndShowsTheEchoedBytes) {
  WriteBench b;
  std::string sent = b.write("100000030F8BFD\r\n");
  EXPECT_THAT(b.user.screen, HasSubstr("Object file name?" + b.name() +
                                       "\r\nSTART=1000 SIZE=0003\r\n0F8BFD\r\nReady"));
  EXPECT_EQ(sent, then(then(lock, unlock), then("0A 10 00 00 03 0F 8B FD", lock)));
  EXPECT_EQ(b.board.chip.flash[0x1000], 0x0F);
  EXPECT_EQ(b.board.chip.flash[0x1001], 0x8B);
  EXPECT_EQ(b.board.chip.flash[0x1002], 0xFD);
  EXPECT_EQ(b.board.chip.flash[0x1003], 0xFF);
}

// The assembler writes BLINK.OJ1; the user types blink.oj1.
TEST(WriteCommand, TheObjectFileIsFoundWithoutRegardToCase) {
  WriteBench b;
  b.dir.write("PROG.OJ1", "100000030F8BFD\r\n");
  ASSERT_TRUE(b.connect());
  b.run({"w", b.dir.file("prog.oj1")});
  EXPECT_THAT(b.user.screen, HasSubstr("prog.oj1\r\nSTART=1000 SIZE=0003\r\n0F8BFD\r\n"));
  EXPECT_EQ(b.board.chip.flash[0x1002], 0xFD);
}

TEST(WriteCommand, LowerCaseDigitsAndTextAfterTheDataAreAccepted) {
  WriteBench b;
  std::string sent = b.write("1a000002ab0c ; trailing text");
  EXPECT_THAT(b.user.screen, HasSubstr("START=1a00 SIZE=0002\r\nAB0C\r\n"));
  EXPECT_THAT(sent, HasSubstr("0A 1A 00 00 02 AB 0C"));
  EXPECT_EQ(b.board.chip.flash[0x1A00], 0xAB);
}

// The chip reads a count of 0000h as 64 KB: no write frame, all else as usual.
TEST(WriteCommand, SizeZeroSendsNoWriteFrame) {
  WriteBench b;
  std::string sent = b.write("20000000");
  EXPECT_THAT(b.user.screen, HasSubstr("START=2000 SIZE=0000\r\n\r\nReady"));
  EXPECT_EQ(sent, then(then(lock, unlock), lock));
}

TEST(WriteCommand, TheAddressRangeDependsOnTheMode) {
  struct Case {
    Mode mode;
    std::string line;
    bool accepted;
  };
  const std::string f000_bytes(2 * 0xF000, 'A');
  const Case cases[] = {
      {Mode::restricted, "0FFF000100", false},
      {Mode::restricted, "1000F000" + f000_bytes, true},
      {Mode::restricted, "1001F000" + f000_bytes, false},
      {Mode::unrestricted, "0000000100", true},
      {Mode::unrestricted, "FFF00020" + std::string(64, '0'), false},
      {Mode::unrestricted, "FFF00010" + std::string(32, '0'), true},
  };
  for (const Case& c : cases) {
    WriteBench b;
    std::string sent = b.write(c.line, c.mode);
    std::string start = c.line.substr(0, 8);
    if (c.accepted) {
      EXPECT_THAT(b.user.screen,
                  HasSubstr("START=" + start.substr(0, 4) + " SIZE=" + start.substr(4)))
          << start;
    } else {
      EXPECT_THAT(b.user.screen, HasSubstr("ADDRESS ERROR\r\n\r\n")) << start;
      EXPECT_EQ(sent, "") << start;
    }
  }
}

TEST(WriteCommand, AMissingOrEmptyFileIsNotFound) {
  WriteBench b;
  b.dir.write("EMPTY.OJ1", "");
  ASSERT_TRUE(b.connect());
  b.run({"w", b.dir.file("PROG"), "w", b.dir.file("EMPTY.OJ1")});
  EXPECT_THAT(b.user.screen, HasSubstr("<beep>Not found " + b.dir.file("PROG") + "\r\n\r\nReady"));
  EXPECT_THAT(b.user.screen,
              HasSubstr("<beep>Not found " + b.dir.file("EMPTY.OJ1") + "\r\n\r\nReady"));
  EXPECT_EQ(b.board.take_sent(), lock);
}

// Zeros or garbage must never reach the flash: a damaged line is refused.
TEST(WriteCommand, ADamagedObjectLineIsRefusedBeforeTheChipIsTouched) {
  struct Case {
    const char* line;
    const char* fault;
  };
  const Case cases[] = {
      {"1000", "the line has 4 characters, too few for the start and size"},
      {"10000004AABBCC", "SIZE=0004 needs 16 characters, the line has 14"},
      {"100000030G8BFD", "character 10 (\"G\") is not a hex digit"},
      {"1000 0010", "character 5 (\" \") is not a hex digit"},
      {"10000001\x1b"
       "0",
       "character 9 (byte 1Bh) is not a hex digit"},
  };
  for (const Case& c : cases) {
    WriteBench b;
    std::string sent = b.write(c.line);
    EXPECT_THAT(b.user.screen, HasSubstr("<beep>Bad object file " + b.name() + ": " + c.fault +
                                         ". Nothing was written.\r\n\r\nReady"))
        << c.line;
    EXPECT_EQ(sent, "") << c.line;
  }
}

// Only a write cut short among its data bytes asks for the reset and the
// new try; when just the closing lock is lost, the data did go out.
TEST(WriteCommand, AWriteCutShortSaysHowManyBytesWentOut) {
  const std::string no_echo =
      "No echo from the debug adapter: check the cable and the COM port number.\r\n";
  struct Case {
    size_t heard;  // bytes the board hears before it falls silent
    std::string shown;
  };
  const Case cases[] = {
      {5 + 10 + 5 + 2,  // lock, unlock, header, two data bytes
       "START=1000 SIZE=0003\r\n0F8B\r\n" + no_echo +
           "The write stopped after 2 of 3 bytes: reset the board, then erase the "
           "page and write the file again.\r\nReady\r\n"},
      {5 + 10 + 5 + 3, "START=1000 SIZE=0003\r\n0F8BFD\r\n" + no_echo + "Ready\r\n"},
  };
  for (const Case& c : cases) {
    WriteBench b;
    b.dir.write("PROG.OJ1", "100000030F8BFD");
    ASSERT_TRUE(b.connect());
    b.board.mute_after = c.heard;
    b.run({"w", b.name()});
    EXPECT_THAT(b.user.screen, HasSubstr(c.shown)) << c.heard;
  }
}

TEST(ObjectLine, FieldsAreReadAsTheyStand) {
  Segment s = read_segment("FE0000020aFf");
  EXPECT_EQ(s.start, 0xFE00);
  EXPECT_EQ(s.size, 2);
  EXPECT_EQ(s.start_text, "FE00");
  EXPECT_EQ(s.size_text, "0002");
  EXPECT_EQ(s.data, (std::vector<uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(object_line_fault("FE0000020aFf"), "");
}
