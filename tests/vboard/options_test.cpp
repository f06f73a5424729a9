// The command line: the options the tests and users rely on, and clear
// refusals of bad ones.
#include "vboard/options.h"

#include <gtest/gtest.h>

#include "layer/tcp_port.h"

namespace vboard {
namespace {

TEST(Options, ReadsEveryOption) {
  Options o;
  ASSERT_EQ(parse_options({"--mode", "ocd", "--port=3", "--dir", "/tmp/x", "--image", "i.bin",
                           "--fault", "no-chip", "--fault=mute-after=7", "--fault",
                           "hangup-after=9", "--fault", "busy", "--baud", "19200",
                           "--busy-reads", "0", "--unlocked-status", "2", "--revision",
                           "0A1B", "--part", "Z8F6421", "--verbose", "--clock", "8000000",
                           "--speed", "max", "--interrupt", "5:2000"},
                          o),
            "");
  EXPECT_EQ(o.mode, Mode::ocd);
  EXPECT_EQ(o.port, 3);
  EXPECT_EQ(o.dir, "/tmp/x");
  EXPECT_EQ(o.image, "i.bin");
  EXPECT_TRUE(o.faults.no_chip);
  EXPECT_FALSE(o.faults.no_adapter);
  EXPECT_EQ(o.faults.mute_after, 7u);
  EXPECT_EQ(o.faults.hangup_after, 9u);
  EXPECT_TRUE(o.chip.busy_forever);
  EXPECT_EQ(o.baud, 19200u);
  EXPECT_EQ(o.chip.busy_reads, 0);
  EXPECT_EQ(o.chip.unlocked_status, 2);
  EXPECT_EQ(o.chip.revision[0], 0x0A);
  EXPECT_EQ(o.chip.revision[1], 0x1B);
  EXPECT_EQ(o.chip.part_number, "Z8F6421");
  EXPECT_TRUE(o.verbose);
  EXPECT_EQ(o.clock_hz, 8000000u);
  EXPECT_TRUE(o.full_speed);
  EXPECT_EQ(o.timed_request.source, 5);
  EXPECT_EQ(o.timed_request.period, 2000u);
  Options b;
  ASSERT_EQ(parse_options({"--mode", "board", "--port", "12", "--reply", "r.txt", "--tcp"}, b), "");
  EXPECT_EQ(b.mode, Mode::board);
  EXPECT_EQ(b.reply_file, "r.txt");
  EXPECT_TRUE(b.tcp);
  EXPECT_FALSE(o.tcp);
}

// A run needs no mode or port, takes several object files after one
// --load and runs at full speed unless told otherwise.
TEST(Options, ReadsARunWithoutATerminal) {
  Options o;
  ASSERT_EQ(parse_options({"--load", "A.OJ1", "a.oj2", "--uart-stdio", "--until", "PASS", "--cycles",
                           "1000", "--timeout=2.5", "--load=B", "--until-halt"},
                          o),
            "");
  EXPECT_TRUE(o.run);
  EXPECT_EQ(o.load, (std::vector<std::string>{"A.OJ1", "a.oj2", "B"}));
  EXPECT_TRUE(o.uart_stdio);
  EXPECT_EQ(o.until, "PASS");
  EXPECT_TRUE(o.until_halt);
  EXPECT_EQ(o.cycles, 1000u);
  EXPECT_EQ(o.timeout, 2.5);
  EXPECT_EQ(o.timeout_text, "2.5");
  EXPECT_EQ(o.mode, Mode::ocd);
  EXPECT_EQ(o.port, 0);
  EXPECT_TRUE(o.full_speed);
  Options real;
  ASSERT_EQ(parse_options({"--load", "A", "--speed", "real", "--port", "3"}, real), "");
  EXPECT_FALSE(real.full_speed);
  EXPECT_EQ(real.port, 3);
  Options board;
  ASSERT_EQ(parse_options({"--mode", "ocd", "--port", "3"}, board), "");
  EXPECT_FALSE(board.run);
  EXPECT_FALSE(board.full_speed);
  // With the mode given, --load alone fills the flash of the board a person
  // uses from its console, at the chip's pace.
  Options loaded;
  ASSERT_EQ(parse_options({"--mode", "ocd", "--port", "3", "--load", "A"}, loaded), "");
  EXPECT_FALSE(loaded.run);
  EXPECT_FALSE(loaded.full_speed);
  EXPECT_EQ(loaded.load, (std::vector<std::string>{"A"}));
  // A scenario makes a run; a board file goes with a run or a board alike.
  Options scripted;
  ASSERT_EQ(parse_options({"--load", "A", "--mode", "ocd", "--scenario", "s.scn", "--board=b.board"}, scripted), "");
  EXPECT_TRUE(scripted.run);
  EXPECT_EQ(scripted.scenario, "s.scn");
  EXPECT_EQ(scripted.board, "b.board");
  Options wired;
  ASSERT_EQ(parse_options({"--mode", "ocd", "--port", "3", "--board", "b.board"}, wired), "");
  EXPECT_FALSE(wired.run);
}

TEST(Options, RefusesWhatItCannotServe) {
  const std::vector<std::vector<std::string_view>> bad = {
      {},
      {"--port", "3"},
      {"--mode", "ocd"},
      {"--mode", "chip", "--port", "3"},
      {"--mode", "ocd", "--port", "0"},
      {"--mode", "ocd", "--port", "100"},
      {"--mode", "ocd", "--port", "3x"},
      {"--mode", "ocd", "--port", "3", "--fault", "mute-after="},
      {"--mode", "ocd", "--port", "3", "--fault", "slow"},
      {"--mode", "ocd", "--port", "3", "--baud", "0"},
      {"--mode", "ocd", "--port", "3", "--block", "b.txt"},
      {"--mode", "board", "--port", "3", "--image", "i.bin"},
      {"--mode", "ocd", "--port", "3", "--image"},
      {"--mode", "ocd", "--port", "3", "stray"},
      {"--mode", "ocd", "--port", "3", "--clock", "0"},
      {"--mode", "ocd", "--port", "3", "--speed", "fast"},
      {"--mode", "ocd", "--port", "3", "--interrupt", "24:100"},
      {"--mode", "ocd", "--port", "3", "--interrupt", "5:0"},
      {"--mode", "ocd", "--port", "3", "--interrupt", "5"},
      {"--mode", "ocd", "--port", "3", "--tcp", "--dir", "/tmp/x"},
      {"--load", "A", "--uart-stdio", "--uart-port", "4"},
      {"--load", "A", "--uart-stdio", "--until", ""},
      {"--load", "A", "--uart-stdio", "--until="},
      {"--load", "A", "--until", "PASS"},  // the text comes on standard output
      {"--load", "A", "--mode", "board", "--port", "3"},
      {"--load", "A", "--block", "b.txt"},
      {"--load", "A", "--cycles", "0"},
      {"--load", "A", "--timeout", "0"},
      {"--load", "A", "--timeout", "5s"},
      {"--load", ""},
      {"--mode", "board", "--port", "3", "--board", "b.board"},
      {"--load", "A", "--scenario="},
  };
  for (const auto& args : bad) {
    Options o;
    EXPECT_NE(parse_options(args, o), "") << args.size() << " args";
  }
  Options h;
  EXPECT_EQ(parse_options({"--help"}, h), "");
  EXPECT_TRUE(h.help);
  std::string help = usage_text();
  EXPECT_NE(help.find("EZ8_TCP_BASE"), std::string::npos);
  EXPECT_NE(help.find("default " + std::to_string(layer::default_tcp_base)), std::string::npos);
}

}  // namespace
}  // namespace vboard
