// The writer against a board in trouble, end to end: for each fault the
// writer says what happened in one line, never hangs, leaves the flash as
// the fault allows, gives the user's terminal back as it found it and ends
// with status 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "board_session.h"
#include "pty_harness.h"
#include "terminal_settings.h"
#include "vboard/adapter.h"

using testing::HasSubstr;

namespace {

const std::string no_echo =
    "No echo from the debug adapter: check the cable and the COM port number.\n";
const std::string no_answer =
    "The chip did not answer: check the board's power and the debug cable.\n";
const std::string port_gone = "The COM port was closed or unplugged.\n";
const std::string write_stopped =
    "The write stopped after 5 of 16 bytes: reset the board, then erase the page and "
    "write the file again.\n";

// Flash as found on the board: erased, with a program in page 08.
std::string preset_flash() {
  std::string flash(65536, '\xFF');
  for (int i = 0; i < 16; ++i) flash[0x1000 + i] = static_cast<char>(i);
  return flash;
}

// Sixteen bytes for 2000h, of which a cut-off write programs the first five.
const std::string object_2000 = "20000010" "0F8BFD3142536475" "8697A8B9CADBECFD";
std::string flash_with_five_written() {
  std::string flash = preset_flash();
  flash.replace(0x2000, 5, "\x0F\x8B\xFD\x31\x42");
  return flash;
}

// The writer under a shell that shows the terminal's settings around it.
struct WriterRun {
  std::unique_ptr<harness::PtyProgram> shell;
  explicit WriterRun(const std::string& dir)
      : shell(harness::start_with_settings_around(TIBEL_PATH, dir)) {}

  // Connects on port 3; "" when the connect is meant to fail.
  void start(const std::string& keys) {
    ASSERT_TRUE(shell->wait_for("COM Port number?(1-99)"));
    shell->type("3\r");
    if (keys.empty()) return;
    ASSERT_TRUE(shell->wait_for("Ready\r\r\n#"));
    shell->type(keys);
  }
  // Quits when the prompt came back; waits for the end either way.
  void finish(bool prompt_back) {
    if (prompt_back) {
      ASSERT_TRUE(shell->wait_for("Ready\r\r\n#"));
      shell->type("q\r");
    }
    ASSERT_TRUE(shell->wait_for("status="));
    EXPECT_EQ(shell->wait_exit(), 0);
  }
  void expect_ended_well(const std::string& row) {
    harness::SettingsAround seen = harness::read_settings_around(shell->output());
    EXPECT_EQ(seen.status, 0) << row;
    EXPECT_FALSE(seen.before.empty()) << row;
    EXPECT_EQ(seen.before, seen.after) << row;
  }
  std::string screen() { return tibel_test::screen_text(shell->output()); }
};

TEST(WriterFaults, OnTheVirtualBoard) {
  struct Row {
    const char* name;
    std::vector<std::string> faults;
    std::string keys;      // after connect; "" when the connect fails
    std::string shown;     // the lines the fault shows, in order
    bool prompt_back;      // the writer goes on at "#"
    std::string flash;     // the image afterwards
  };
  const std::string object_name_prompt = "Object file name?";
  // The connect failures' lines are also checked in board_e2e_test; here
  // they show the terminal and the flash left as they were.
  const Row rows[] = {
      {"no adapter", {"no-adapter"}, "", "COM Port number?(1-99)3\n" + no_echo, false,
       preset_flash()},
      {"no chip", {"no-chip"}, "", "COM Port number?(1-99)3\n" + no_answer, false,
       preset_flash()},
      // Connect 29 bytes, lock and unlock 15, the write header 5, then five
      // data bytes before the board falls silent or hangs up.
      {"silent in the write's data", {"mute-after=54"}, "w\rOBJ.OJ1\r",
       "START=2000 SIZE=0010\n0F8BFD3142\n" + no_echo + write_stopped + "Ready\n", true,
       flash_with_five_written()},
      {"hung up in the write's data", {"hangup-after=54"}, "w\rOBJ.OJ1\r",
       "START=2000 SIZE=0010\n0F8BFD3142\n" + port_gone + write_stopped + "status=0", false,
       flash_with_five_written()},
      {"empty object file", {}, "w\rEMPTY.OJ1\r",
       object_name_prompt + "EMPTY.OJ1\n\aNot found EMPTY.OJ1\n\nReady\n#", true,
       preset_flash()},
      {"object line cut in its data", {}, "w\rCUT.OJ1\r",
       object_name_prompt + "CUT.OJ1\n\aBad object file CUT.OJ1: SIZE=0010 needs 40 characters, "
                            "the line has 24. Nothing was written.\n\nReady\n#",
       true, preset_flash()},
      {"not an object file", {}, "w\rTEXT.OJ1\r",
       object_name_prompt + "TEXT.OJ1\n\aBad object file TEXT.OJ1: character 1 (\"n\") is not "
                            "a hex digit. Nothing was written.\n\nReady\n#",
       true, preset_flash()},
      {"address below the open pages", {}, "w\rLOW.OJ1\r",
       object_name_prompt + "LOW.OJ1\nADDRESS ERROR\n\nReady\n#", true, preset_flash()},
      {"address past FFFF", {}, "w\rHIGH.OJ1\r",
       object_name_prompt + "HIGH.OJ1\nADDRESS ERROR\n\nReady\n#", true, preset_flash()},
  };
  for (const Row& row : rows) {
    tibel_test::VirtualBoard board(row.faults, 3, preset_flash());
    ASSERT_TRUE(board.ready) << row.name;
    board.dir.write("OBJ.OJ1", object_2000 + "\r\n");
    board.dir.write("EMPTY.OJ1", "");
    board.dir.write("CUT.OJ1", object_2000.substr(0, 24));
    board.dir.write("TEXT.OJ1", "notes, not an object line\r\n");
    board.dir.write("LOW.OJ1", "0FFE0004AABBCCDD\r\n");
    board.dir.write("HIGH.OJ1", "FFFE0004AABBCCDD\r\n");
    WriterRun run(board.dir.path());
    run.start(row.keys);
    run.finish(row.prompt_back);
    EXPECT_THAT(run.screen(), HasSubstr(row.shown)) << row.name;
    run.expect_ended_well(row.name);
    EXPECT_TRUE(board.final_flash() == row.flash) << row.name;
  }
}

// The chip, played by the test through the board's model, with a line that
// falls silent after a given number of bytes sent back: an adapter pulled
// out part-way through an answer. The virtual board cannot show that: its
// silence counts the bytes it receives, and an answer leaves whole with the
// frame's last byte.
struct SilencingChip {
  harness::TempDir dir;
  harness::LinkedPty line{dir.path(), 3};
  vboard::Adapter adapter = vboard::make_adapter(vboard::Mode::ocd, {}, {});
  std::atomic<size_t> sent{0};
  std::atomic<size_t> budget{SIZE_MAX};
  std::atomic<bool> stop{false};
  std::thread board;

  SilencingChip() {
    std::string flash = preset_flash();
    std::copy(flash.begin(), flash.end(), adapter.chip.flash.begin());
    board = std::thread([this] { serve(); });
  }
  ~SilencingChip() { end(); }
  // From now on the chip sends n more bytes, echoes and answers alike.
  void fall_silent_after(size_t n) { budget = sent + n; }
  // Ends the chip's thread first: the flash is then the test's to read.
  std::string final_flash() {
    end();
    return std::string(adapter.chip.flash.begin(), adapter.chip.flash.end());
  }

 private:
  void end() {
    stop = true;
    if (board.joinable()) board.join();
  }
  void serve() {
    size_t handled = 0;
    while (!stop) {
      // The short wait only bounds how soon the test's end is noticed.
      std::string got = line.receive(handled + 1, 100);
      for (; handled < got.size(); ++handled) {
        std::string reply = vboard::on_byte(adapter, static_cast<uint8_t>(got[handled]));
        size_t left = budget > sent ? budget - sent : 0;
        reply.resize(std::min(reply.size(), left));
        sent += reply.size();
        line.send(reply);
      }
    }
  }
};

TEST(WriterFaults, SilenceInsideAnAnswer) {
  struct Row {
    const char* name;
    std::string keys;
    size_t heard;  // bytes the chip sends for the command before it falls silent
    std::string shown;
  };
  const Row rows[] = {
      // Lock and unlock 15 echoes, the read header 5, then ten of 32 bytes.
      {"read", "r\r1000\r0020\r", 15 + 5 + 10,
       "Size? (hhhh) 0020\n\n1000:00 01 02 03 04 05 06 07 08 09 \n" + no_answer + "Ready\n#"},
      // The first CRC frame whole, then the second one's echo and high byte.
      {"CRC", "c\r", 3 + 2, "#c\n" + no_answer + "Ready\n#"},
  };
  for (const Row& row : rows) {
    SilencingChip chip;
    WriterRun run(chip.dir.path());
    run.start("");
    ASSERT_TRUE(run.shell->wait_for("Ready\r\r\n#")) << row.name;
    chip.fall_silent_after(row.heard);
    run.shell->type(row.keys);
    ASSERT_TRUE(run.shell->wait_for("The chip did not answer")) << row.name;
    ASSERT_TRUE(run.shell->wait_for("Ready\r\r\n#")) << row.name;
    // The chip stays silent: quitting tells so too, and the writer ends.
    run.shell->type("q\r");
    ASSERT_TRUE(run.shell->wait_for("status=")) << row.name;
    EXPECT_EQ(run.shell->wait_exit(), 0) << row.name;
    EXPECT_THAT(run.screen(), HasSubstr(row.shown + "q\n" + no_echo)) << row.name;
    run.expect_ended_well(row.name);
    EXPECT_TRUE(chip.final_flash() == preset_flash()) << row.name;
  }
}

}  // namespace
