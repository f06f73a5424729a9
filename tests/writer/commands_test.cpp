// Connect, the prompt and the read, erase and CRC commands, as whole
// dialogues between a scripted user and the chip model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frames.h"
#include "layer/text.h"
#include "scripted.h"

using namespace tibel;
using testing::HasSubstr;
using testing::Not;

namespace {

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(Connect, ShowsRevisionAndPartNameAndMapsMainMemoryBack) {
  Bench b;
  ASSERT_TRUE(tibel::connect(b.session));
  EXPECT_EQ(b.user.screen, std::string("OCD Revision=01.10\r\nConnected to Z8F6423FT020SC") +
                               std::string(6, ' ') + "\r\n\r\n");
  EXPECT_EQ(b.board.take_sent(),
            "80 00 04 80 08 0F F9 01 80 0B FE 40 00 14 08 0F F9 01 00 "
            "08 0F FA 01 0F 08 0F FB 01 A0");
  EXPECT_FALSE(b.board.wrote_early);
  EXPECT_EQ(b.board.sent_at_break, 0u) << "the break comes before the sync byte";
}

// An earlier session cut off in a write frame left the chip waiting for data
// bytes; without the break the connect frames would be programmed as data.
TEST(Connect, TheBreakEndsWhatAnEarlierSessionLeftRunning) {
  Bench b;
  b.board.chip.debug_wire.synced = true;
  b.board.chip.control = 0x80;
  for (uint8_t byte : {0x08, 0x0F, 0xF8, 0x01, 0x73, 0x08, 0x0F, 0xF8, 0x01, 0x8C,  // unlock
                       0x0A, 0x20, 0x00, 0x01, 0x00, 0x5A})  // 256 bytes at 2000h: one came
    b.board.on_byte(byte);
  b.board.due.clear();
  ASSERT_TRUE(tibel::connect(b.session));
  EXPECT_THAT(b.user.screen, HasSubstr("OCD Revision=01.10\r\nConnected to Z8F6423FT020SC"));
  EXPECT_EQ(b.board.chip.flash[0x2000], 0x5A);
  for (int i = 1; i < 256; ++i) ASSERT_EQ(b.board.chip.flash[0x2000 + i], 0xFF) << i;
}

TEST(Connect, ALineThatKeepsTalkingEndsConnectWithOneClearLine) {
  Bench b;
  b.board.keeps_talking = true;
  EXPECT_FALSE(tibel::connect(b.session));
  EXPECT_EQ(b.user.screen,
            "The chip keeps sending and does not stop for a break: reset the board, then start "
            "tibel again.\r\n");
  EXPECT_EQ(b.board.take_sent(), "");
}

TEST(Connect, ASilentLineEndsConnectWithOneClearLine) {
  struct Case {
    bool adapter, chip;
    const char* screen;
    const char* bytes;
  };
  for (const Case& c : {
           Case{false, false,
                "No echo from the debug adapter: check the cable and the COM port number.\r\n",
                "80"},
           Case{true, false,
                "The chip did not answer: check the board's power and the debug cable.\r\n",
                "80 00"},
       }) {
    Bench b;
    b.board.adapter = c.adapter;
    b.board.chip_powered = c.chip;
    EXPECT_FALSE(tibel::connect(b.session));
    EXPECT_EQ(b.user.screen, c.screen);
    EXPECT_EQ(b.board.take_sent(), c.bytes);
  }
}

// Windows keeps an FTDI adapter's latency timer where only the user can
// change it: above 2 ms every byte of a write waits that long.
TEST(Connect, ASlowUsbAdapterIsNamedOnceWithWhereToSetIt) {
  for (int latency : {16, 3, 2, 1, -1}) {
    Bench b;
    tibel::note_slow_adapter(b.session, 4, latency);
    if (latency <= 2) {
      EXPECT_EQ(b.user.screen, "") << latency;
      continue;
    }
    EXPECT_EQ(b.user.screen, "Writes will be slow: the USB adapter on COM4 holds each byte " +
                                 std::to_string(latency) +
                                 " ms. Set its latency timer to 1 ms in Device Manager (COM4, "
                                 "Properties, Port Settings, Advanced).\r\n")
        << latency;
  }
}

TEST(Prompt, AnythingButACommandShowsTheHelpText) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.run({"R", " r", "r ", "", "openallpage"});
  const std::string help =
      " r = (R)ead\r\n w = (W)rire\r\n e = (E)rase\r\n c = (C)RC\r\n q = (Q)uit\r\n\r\nReady\r\n#";
  EXPECT_EQ(count_of(b.user.screen, help), 5u);
  EXPECT_EQ(b.board.take_sent(), lock);  // only quit's lock went out
}

TEST(Prompt, QuitLocksTheFlashAndShowsNothingMore) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.run({"q"});
  EXPECT_EQ(b.user.screen, "Ready\r\n#q\r\n");
  EXPECT_EQ(b.board.take_sent(), lock);
}

TEST(Prompt, TheHiddenWordOpensAllPagesForTheRestOfTheRun) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.run({"OPENALLPAGE", "e", "00", "OPENALLPAGE"}, {'n'});
  EXPECT_EQ(b.user.screen,
            "Ready\r\n#OPENALLPAGE\r\n"
            "*** OPENALLPAGE ***\r\nReady\r\n#e\r\nErase Page? (hh=00-7F) 00\r\n"
            "Erase 0000-01FF?(y/n)\r\nCancled\r\n"
            "*** OPENALLPAGE ***\r\nReady\r\n#OPENALLPAGE\r\n"
            "*** OPENALLPAGE ***\r\nReady\r\n#q\r\n");
}

TEST(Prompt, TheHiddenWordIsTheOneTheWriterWasBuiltWith) {
  Bench b;
  b.session.hidden_word = "LETMEIN";
  ASSERT_TRUE(b.connect());
  b.run({"OPENALLPAGE", "LETMEIN"});
  EXPECT_THAT(b.user.screen, HasSubstr("#OPENALLPAGE\r\n r = (R)ead"));
  EXPECT_THAT(b.user.screen, HasSubstr("*** LETMEIN ***\r\nReady\r\n#q"));
}

TEST(ReadCommand, DumpsSixteenBytesALineWithAddresses) {
  Bench b;
  ASSERT_TRUE(b.connect());
  for (int i = 0; i < 0x11; ++i) b.board.chip.flash[0x1000 + i] = static_cast<uint8_t>(i * 0x11);
  // Only the first four characters of an answer count: 10009 is 1000.
  b.run({"r", "10009", "11"});
  EXPECT_THAT(b.user.screen, HasSubstr("Start Addr? (hhhh) 10009\r\nSize? (hhhh) 11\r\n\r\n"
                                       "1000:00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \r\n"
                                       "1010:10 \r\n\r\nReady\r\n"));
  EXPECT_EQ(b.board.take_sent(),
            then(then(lock, unlock), then("0B 10 00 00 11", then(lock, lock))));
}

// After connect the top page must read as flash, not as the information area.
TEST(ReadCommand, ADumpPastFFFFGoesOnAtAddressZero) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.board.chip.flash[0xFFFF] = 0x5A;
  b.board.chip.flash[0x0000] = 0xA5;
  b.run({"r", "fff0", "0020"});
  EXPECT_THAT(b.user.screen,
              HasSubstr("\r\nFFF0:FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 5A \r\n"
                        "0000:A5 FF"));
}

TEST(ReadCommand, SizeZeroSendsNoReadFrameButKeepsTheLocksAndLines) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.run({"r", "xyz", ""});
  EXPECT_THAT(b.user.screen, HasSubstr("Size? (hhhh) \r\n\r\n\r\nReady"));
  EXPECT_EQ(b.board.take_sent(), then(then(lock, unlock), then(lock, lock)));
}

TEST(EraseCommand, AsksErasesAndShowsTheBusyStars) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.board.chip.flash[0x1000] = 0x00;
  b.board.chip.flash[0x0FFF] = 0x00;
  b.run({"e", "08"}, {'y'});
  EXPECT_THAT(b.user.screen,
              HasSubstr("Erase Page? (hh=08-7F) 08\r\nErase 1000-11FF?(y/n)\r\n***Erased\r\n"));
  EXPECT_EQ(b.board.take_sent(),
            then(then(then(lock, "08 0F F9 01 08"), then(unlock, "08 0F F9 01 08")),
                 "08 0F F8 01 95 09 0F F8 01 09 0F F8 01 09 0F F8 01 09 0F F8 01 " + lock));
  EXPECT_EQ(b.board.chip.flash[0x1000], 0xFF);
  EXPECT_EQ(b.board.chip.flash[0x0FFF], 0x00);
}

TEST(EraseCommand, RefusesPagesOutOfRangeAndAnyKeyButLowerCaseY) {
  struct Case {
    Mode mode;
    const char* answer;
    int32_t key;
    const char* shown;
  };
  const Case cases[] = {
      {Mode::restricted, "07", 'y', "(hh=08-7F) 07\r\nCancled\r\n"},
      {Mode::restricted, "", 'y', "(hh=08-7F) \r\nCancled\r\n"},
      {Mode::restricted, "80", 'y', "(hh=08-7F) 80\r\nCancled\r\n"},
      {Mode::restricted, "7F", 'Y', "Erase FE00-FFFF?(y/n)\r\nCancled\r\n"},
      {Mode::unrestricted, "80", 'y', "(hh=00-7F) 80\r\nCancled\r\n"},
      {Mode::unrestricted, "07", 'n', "Erase 0E00-0FFF?(y/n)\r\nCancled\r\n"},
      {Mode::unrestricted, "FFFFFFFFFF", 'y', "(hh=00-7F) FFFFFFFFFF\r\nCancled\r\n"},
  };
  for (const Case& c : cases) {
    Bench b;
    ASSERT_TRUE(b.connect());
    b.session.mode = c.mode;
    b.run({"e", c.answer}, {c.key});
    EXPECT_THAT(b.user.screen, HasSubstr(c.shown)) << c.answer;
    EXPECT_EQ(b.board.take_sent(), lock) << c.answer;  // quit's lock only
  }
}

TEST(EraseCommand, AFlashThatStaysBusyIsGivenUpWithOneLine) {
  Bench b;
  b.board.chip.options.busy_forever = true;
  b.session.link.busy_limit_ms = 20;
  ASSERT_TRUE(b.connect());
  b.run({"e", "08"}, {'y'});
  EXPECT_THAT(b.user.screen, HasSubstr("*\r\nThe flash stayed busy: the erase was not confirmed. "
                                       "Erase the page again.\r\nReady\r\n"));
  EXPECT_THAT(b.user.screen, Not(HasSubstr("Erased")));
}

TEST(CrcCommand, SendsTwoFramesAndShowsTheSecondAnswer) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.board.chip.flash[0x1234] = 0x00;
  uint16_t crc = vboard::program_crc(b.board.chip.flash);
  b.run({"c"});
  EXPECT_THAT(b.user.screen, HasSubstr("#c\r\nCRC=" + layer::hex4_text(crc) + "\r\nReady"));
  EXPECT_EQ(b.board.take_sent(), then("0E 0E", lock));
}

// A chip that stops answering after connect: each command says so in one
// line and the prompt comes back.
TEST(CommandFaults, SilenceEndsTheCommandWithOneLineAndThePromptReturns) {
  const std::string silent =
      "The chip did not answer: check the board's power and the debug cable.\r\nReady\r\n#";
  struct Case {
    std::deque<std::string> lines;
    const char* before;  // what the screen shows just before the line
  };
  const Case cases[] = {
      {{"r", "1000", "10"}, "Size? (hhhh) 10\r\n\r\n"},
      {{"c"}, "#c\r\n"},
      {{"e", "08"}, "Erase 1000-11FF?(y/n)\r\n"},
  };
  for (const Case& c : cases) {
    Bench b;
    ASSERT_TRUE(b.connect());
    b.board.chip_powered = false;
    b.run(c.lines, {'y'});
    EXPECT_THAT(b.user.screen, HasSubstr(c.before + silent)) << c.lines.front();
  }
}

TEST(CommandFaults, APortThatHangsUpEndsThePrompt) {
  Bench b;
  ASSERT_TRUE(b.connect());
  b.board.hung_up = true;
  b.run({"c", "c"});
  EXPECT_THAT(b.user.screen, testing::EndsWith("#c\r\nThe COM port was closed or unplugged.\r\n"));
}
