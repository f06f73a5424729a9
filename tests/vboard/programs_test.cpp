// Self-checking programs on the whole tool chain: assembled by mavek,
// written by tibel into a running vboard, started and run to their last BRK
// through the debugger's frames, their results read back the same way. The
// programs (programs/X.INC: X.ASM between the start and the checks every
// program shares, BEGIN.ASM and CHECKS.ASM) check themselves: R13 = A5h
// says all passed, R14 counts the checks passed, R15 names the last check. The board's
// console is on a terminal here, so its status line and keys are tried too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_harness.h"
#include "tests/vboard/raw_port.h"

namespace {

using namespace std::string_literals;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != text.npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Program {
  std::string name;
  std::vector<std::string> pages;   // erased before writing
  int objects;                      // .OJ1 ... .OJn
  bool page_zero;                   // needs tibel's unrestricted mode
  std::vector<std::string> board;   // further vboard options
  int checks;
};

const Program programs[] = {
    {"ARITH", {"08", "09"}, 1, false, {}, 29},
    {"BCD", {"08"}, 1, false, {}, 11},
    {"STACK", {"08"}, 4, false, {}, 17},
    {"IRQ", {"00", "08"}, 3, true, {"--interrupt", "5:2000"}, 8},
};

// What tibel is told: erase the pages, write the object files, quit.
std::string tibel_answers(const Program& p) {
  std::string answers = "3\n";
  if (p.page_zero) answers += TIBEL_HIDDEN_WORD "\n";
  for (const std::string& page : p.pages) answers += "e\n" + page + "\ny";
  for (int i = 1; i <= p.objects; ++i) answers += "w\n" + p.name + ".OJ" + std::to_string(i) + "\n";
  return answers + "q\n";
}

// The program assembled and written into a running board, which tibel
// leaves in debug mode.
struct ProgramOnBoard {
  harness::TempDir dir;
  std::unique_ptr<harness::PtyProgram> board;
  bool ready = false;

  explicit ProgramOnBoard(const Program& p) {
    for (const std::string& file : {p.name + ".INC", "BEGIN.ASM"s, p.name + ".ASM", "CHECKS.ASM"s})
      dir.write(file, slurp(TEST_DATA_DIR "/programs/" + file));
    auto mavek = harness::run_with_stdin(MAVEK_PATH, p.name + ".INC\n", dir.path());
    EXPECT_NE(mavek.output.find("Total error(s)=0"), std::string::npos) << mavek.output;
    std::vector<std::string> args = {"--mode", "ocd", "--port", "3", "--dir", dir.path(),
                                     "--speed", "max"};
    args.insert(args.end(), p.board.begin(), p.board.end());
    board = std::make_unique<harness::PtyProgram>(VBOARD_PATH, args);
    if (!board->wait_for("COM3 ->")) return;
    auto tibel = harness::run_with_stdin(TIBEL_PATH, tibel_answers(p), dir.path());
    EXPECT_EQ(count(tibel.output, "Erased"), p.pages.size()) << tibel.output;
    EXPECT_EQ(count(tibel.output, "START="), size_t(p.objects)) << tibel.output;
    ready = board->wait_for("debug mode");
  }
};

// Resets the chip through the debugger and runs it to a BRK: R0-R15 then.
std::string run_to_breakpoint(RawPort& port) {
  port.frame("\x80");
  port.frame("\x04\xC1");  // debug mode, breakpoints, reset
  for (int i = 0; i < 100 && (port.frame("\x05", 1) != "\xC0"); ++i) {
  }
  port.frame("\x04\x60");  // run, breakpoints and their acknowledge
  if (port.take(1) != "\xFF") return "no breakpoint";
  return port.frame("\x09\x00\x00\x10"s, 16);
}

TEST(SelfCheckingPrograms, PassOnTheBoard) {
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    ProgramOnBoard run(p);
    ASSERT_TRUE(run.ready);
    RawPort port(run.dir.file("COM3"));
    std::string regs = run_to_breakpoint(port);
    ASSERT_EQ(regs.size(), 16u) << regs;
    EXPECT_EQ(uint8_t(regs[15]), p.checks) << "the last check run";
    EXPECT_EQ(uint8_t(regs[14]), p.checks) << "checks passed";
    EXPECT_EQ(uint8_t(regs[13]), 0xA5);
    EXPECT_TRUE(run.board->wait_for("debug mode (breakpoint)"));
  }
}

// The console: v shows the registers, s runs and stops, r resets and the
// program runs from the reset vector (1000h, the board's start-up) again.
TEST(BoardConsole, KeysShowRegistersStopRunAndReset) {
  ProgramOnBoard run(programs[1]);
  ASSERT_TRUE(run.ready);
  harness::PtyProgram& board = *run.board;
  RawPort port(run.dir.file("COM3"));
  ASSERT_EQ(run_to_breakpoint(port).size(), 16u);
  ASSERT_TRUE(board.wait_for("debug mode (breakpoint)"));
  board.type("v");
  ASSERT_TRUE(board.wait_for("R0-R15 (000h):"));
  EXPECT_TRUE(board.wait_for(" A5 0B 0B\r\nPC="));
  port.frame("\x04\x80");  // breakpoints off: s runs past the BRK
  board.type("s");
  EXPECT_TRUE(board.wait_for("running"));
  board.type("s");
  EXPECT_TRUE(board.wait_for("debug mode  PC="));
  port.frame("\x04\xC0");  // breakpoints on again
  board.type("r");
  EXPECT_TRUE(board.wait_for("debug mode (breakpoint)"));
  board.type("\x03");
  EXPECT_EQ(board.wait_exit(), 0);
}

}  // namespace
