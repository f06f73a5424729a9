// The adapter around the chip or the board program: echo first, then the
// answers, and each fault the end-to-end tests rely on.
#include "vboard/adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vboard {
namespace {

using namespace std::string_literals;

// Everything sent back for the given bytes.
std::string feed(Adapter& a, const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += on_byte(a, static_cast<uint8_t>(c));
  return out;
}

// Sync, revision, debug mode, read 2 bytes at 1000h.
const std::string session = "\x80\x00\x04\x80\x0B\x10\x00\x00\x02"s;

TEST(Adapter, EchoesEveryByteBeforeTheChipsAnswer) {
  Adapter a = make_adapter(Mode::ocd, {}, "");
  EXPECT_EQ(feed(a, "\x80"s), "\x80"s);
  EXPECT_EQ(feed(a, "\x00"s), "\x00\x01\x10"s);
  EXPECT_EQ(feed(a, "\x04\x80\x0B\x10\x00\x00\x02"s), "\x04\x80\x0B\x10\x00\x00\x02\xFF\xFF"s);
  EXPECT_EQ(a.received, session.size());
}

TEST(Adapter, FaultsShapeWhatComesBack) {
  struct Case { const char* name; Faults faults; std::string back; };
  Faults no_adapter, no_chip, mute, hangup;
  no_adapter.no_adapter = true;
  no_chip.no_chip = true;
  mute.mute_after = 2;
  hangup.hangup_after = 4;
  const std::vector<Case> cases = {
      {"none", {}, "\x80\x00\x01\x10\x04\x80\x0B\x10\x00\x00\x02\xFF\xFF"s},
      {"no-adapter", no_adapter, ""},
      {"no-chip", no_chip, session},
      {"mute-after=2", mute, "\x80\x00\x01\x10"s},
      {"hangup-after=4", hangup, "\x80\x00\x01\x10\x04\x80"s},
  };
  for (const Case& c : cases) {
    Adapter a = make_adapter(Mode::ocd, {}, "", c.faults);
    EXPECT_EQ(feed(a, session), c.back) << c.name;
    EXPECT_EQ(hangup_due(a), c.faults.hangup_after.has_value()) << c.name;
  }
}

TEST(Adapter, NoChipMeansNothingIsProgrammed) {
  Faults no_chip;
  no_chip.no_chip = true;
  Adapter a = make_adapter(Mode::ocd, {}, "", no_chip);
  feed(a, "\x80\x04\x80\x08\x0F\xF8\x01\x73\x08\x0F\xF8\x01\x8C\x0A\x10\x00\x00\x01\x00"s);
  EXPECT_EQ(a.chip.flash[0x1000], 0xFF);
}

TEST(BoardProgram, EchoesAndRepliesToZeroCr) {
  Adapter a = make_adapter(Mode::board, {}, default_reply("DATA"));
  EXPECT_EQ(feed(a, "a0b\r"), "a0b\r");  // "0" not right before CR
  std::string back = feed(a, "0\r");
  ASSERT_EQ(back.substr(0, 2), "0\r");
  std::string reply = back.substr(2);
  size_t open = reply.find('~');
  ASSERT_NE(open, std::string::npos);
  EXPECT_EQ(reply.substr(open + 1, 5), "DATA~");
  EXPECT_EQ(reply.find('~', open + 6), std::string::npos);  // exactly two
  EXPECT_GT(reply.size(), open + 6);                        // text follows
  EXPECT_EQ(feed(a, "0\r"), "0\r" + reply);                 // again on request
}

TEST(BoardProgram, ReplyIsSentExactlyAndDefaultBlockHasNoTilde) {
  Adapter a = make_adapter(Mode::board, {}, "~~");
  EXPECT_EQ(feed(a, "0\r"), "0\r~~");
  EXPECT_EQ(default_block().find('~'), std::string::npos);
  Faults no_chip;
  no_chip.no_chip = true;
  Adapter silent = make_adapter(Mode::board, {}, "~~", no_chip);
  EXPECT_EQ(feed(silent, "0\r"), "0\r");
}

}  // namespace
}  // namespace vboard
