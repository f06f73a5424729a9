// A session ended by Ctrl+C in the middle of a long read or of a write, and
// the next session on the same board: it must see the chip as it is (the
// right revision, part name, flash bytes and CRC), and nothing of its frames
// may end up in flash.
//
// The board is held stopped while the new writer opens the port, so the
// writer meets the line exactly as the earlier session left it, before the
// board has seen the new client: the moment a real chip is still sending the
// rest of a dump or waiting for the rest of a write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>

#include "board_session.h"
#include "layer/text.h"
#include "pty_harness.h"
#include "vboard/ocd_chip.h"

using harness::PtyProgram;
using tibel_test::VirtualBoard;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

constexpr int patience_ms = 10000;  // only runs out on a real hang

// Flash as found on the board: erased, with a program in page 08.
std::string preset_flash() {
  std::string flash(vboard::flash_size, '\xFF');
  for (int i = 0; i < 16; ++i) flash[0x1000 + i] = static_cast<char>(i);
  return flash;
}

// 16 KB of 5Ah for 2000h-5FFFh: long enough to be cut off midway.
constexpr uint16_t big_start = 0x2000;
constexpr size_t big_size = 0x4000;
std::string big_object() {
  std::string line = "20004000";
  for (size_t i = 0; i < big_size; ++i) line += "5A";
  return line + "\r\n";
}

bool wait_until(const std::function<bool()>& done) {
  for (int waited = 0; waited < patience_ms; waited += 2) {
    if (done()) return true;
    poll(nullptr, 0, 2);
  }
  return done();
}

// The process sleeps (waits for the console or the line) with the port open.
bool sleeps_with_open(pid_t pid, const std::string& device) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= text.size() || text[name_end + 2] != 'S')
    return false;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    if (fs::read_symlink(fd.path(), error) == device) return true;
  return false;
}

struct Writer {
  PtyProgram program;
  explicit Writer(const VirtualBoard& board) : program(TIBEL_PATH, {}, board.dir.path()) {}
  bool command(std::string_view keys, std::string_view until) {
    program.type(keys);
    return program.wait_for(until);
  }
  std::string screen() { return tibel_test::screen_text(program.output()); }
};

struct Case {
  const char* name;
  std::vector<std::string> options;  // of the board
  const char* keys;                  // the command the first session is in
  const char* until;                 // what it has shown when Ctrl+C comes
};

void run_case(const Case& c) {
  VirtualBoard board({}, 3, preset_flash(), c.options);
  ASSERT_TRUE(board.ready) << c.name;
  board.dir.write("BIG.OJ1", big_object());
  {
    Writer first(board);
    ASSERT_TRUE(first.command("", "COM Port number?(1-99)")) << c.name;
    ASSERT_TRUE(first.command("3\r", "Ready")) << c.name;
    ASSERT_TRUE(first.command(c.keys, c.until)) << c.name;
    kill(first.program.pid(), SIGINT);
    ASSERT_EQ(first.program.wait_exit(), 0) << c.name;
    std::string screen = first.screen();
    EXPECT_EQ(screen.find("Ready", screen.find("Ready") + 1), std::string::npos)
        << c.name << ": the command ended before the interrupt";
  }
  const std::string device = fs::read_symlink(board.dir.file("COM3")).string();
  pid_t board_pid = board.program->pid();
  kill(board_pid, SIGSTOP);
  Writer next(board);
  ASSERT_TRUE(next.command("", "COM Port number?(1-99)")) << c.name;
  next.program.type("3\r");
  bool waiting = wait_until([&] { return sleeps_with_open(next.program.pid(), device); });
  kill(board_pid, SIGCONT);
  ASSERT_TRUE(waiting) << c.name;
  ASSERT_TRUE(next.program.wait_for("Ready")) << c.name << "\n" << next.screen();
  ASSERT_TRUE(next.command("r\r1000\r10\r", "Ready")) << c.name;
  ASSERT_TRUE(next.command("c\r", "Ready")) << c.name;
  next.program.type("q\r");
  EXPECT_EQ(next.program.wait_exit(), 0) << c.name;

  std::string flash = board.final_flash();
  ASSERT_EQ(flash.size(), vboard::flash_size) << c.name;
  // The first session's bytes, programmed in order up to where it stopped,
  // and nothing else anywhere.
  std::string_view written = std::string_view(flash).substr(big_start, big_size);
  size_t programmed = written.find_first_not_of('\x5A');
  if (programmed == std::string_view::npos) programmed = big_size;
  EXPECT_EQ(written.substr(programmed), std::string(big_size - programmed, '\xFF')) << c.name;
  std::string expected = preset_flash();
  expected.replace(big_start, programmed, std::string(programmed, '\x5A'));
  EXPECT_TRUE(flash == expected) << c.name << ": flash changed outside the interrupted write";

  std::string screen = next.screen();
  EXPECT_THAT(screen, HasSubstr("COM Port number?(1-99)3\nOCD Revision=01.10\n"
                                "Connected to Z8F6423FT020SC"))
      << c.name << "\n" << screen;
  EXPECT_THAT(screen, HasSubstr("\n1000:00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"))
      << c.name << "\n" << screen;
  uint16_t crc = vboard::program_crc(
      std::span(reinterpret_cast<const uint8_t*>(flash.data()), flash.size()));
  EXPECT_THAT(screen, HasSubstr("#c\nCRC=" + layer::hex4_text(crc) + "\n")) << c.name << "\n" << screen;
}

TEST(InterruptedSession, TheNextSessionSeesTheChipAsItIs) {
  const std::vector<std::string> paced = {"--baud", "19200"};
  const Case cases[] = {
      {"read", {}, "r\r0\rFFFF\r", "0100:"},
      {"read, paced", paced, "r\r0\rFFFF\r", "0010:"},
      {"write", {}, "w\rBIG.OJ1\r", "START=2000 SIZE=4000\r\r\n5A5A5A5A"},
      {"write, paced", paced, "w\rBIG.OJ1\r", "START=2000 SIZE=4000\r\r\n5A5A5A5A"},
  };
  for (const Case& c : cases) run_case(c);
}

}  // namespace
