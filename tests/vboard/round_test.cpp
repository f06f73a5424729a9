// The whole round on the virtual board: the examples assembled by mavek and
// written by tibel, the board reset by its button (SIGUSR1), then the program
// heard on UART0's port and seen in the pin trace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_harness.h"
#include "tests/vboard/raw_port.h"
#include "vboard/periph/vcd.h"

namespace {

// ECHO.ASM's answer to "0" CR.
const std::string echo_reply =
    "\r\nSending block\r\n~ECHO.ASM data block\r\n0000 0102030405060708\r\n"
    "0008 090A0B0C0D0E0F10\r\n~\r\nDone\r\n";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An example assembled and written into a board with UART0 on COM4, then
// started by the board's reset button.
struct ExampleOnBoard {
  harness::TempDir dir;
  std::unique_ptr<harness::PtyProgram> board;
  bool running = false;

  ExampleOnBoard(const std::string& name, std::vector<std::string> extra, bool trace = false,
                 const std::string& source = "") {
    dir.write(name + ".ASM", source.empty() ? slurp(EXAMPLES_DIR "/" + name + ".ASM") : source);
    auto mavek = harness::run_with_stdin(MAVEK_PATH, name + ".ASM\n", dir.path());
    EXPECT_NE(mavek.output.find("Total error(s)=0"), std::string::npos) << mavek.output;
    std::vector<std::string> args = {"--mode", "ocd", "--port", "3", "--uart-port", "4",
                                     "--dir", dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (trace) args.insert(args.end(), {"--trace", dir.file("pins.vcd")});
    board = std::make_unique<harness::PtyProgram>(VBOARD_PATH, args);
    if (!board->wait_for("COM4 ->")) return;
    auto tibel = harness::run_with_stdin(TIBEL_PATH, "3\ne\n08\nyw\n" + name + ".OJ1\nq\n", dir.path());
    EXPECT_NE(tibel.output.find("START=1000"), std::string::npos) << tibel.output;
    if (!board->wait_for("debug mode")) return;  // tibel leaves the CPU stopped
    kill(board->pid(), SIGUSR1);
    running = board->wait_for("running") || board->wait_for("halted");
  }
  // Ends the board, so its trace is complete.
  bool end() {
    kill(board->pid(), SIGTERM);
    return board->wait_exit() == 0;
  }
};

// A pin's changes in a VCD file: (time in ns, level).
std::vector<std::pair<uint64_t, bool>> pin_changes(const std::string& vcd, int port, int bit) {
  std::string id = vboard::periph::vcd_id(port, bit);
  std::vector<std::pair<uint64_t, bool>> changes;
  std::istringstream in(vcd);
  uint64_t now = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 1 && line[0] == '#') now = std::stoull(line.substr(1));
    if (line.size() > 1 && (line[0] == '0' || line[0] == '1') && line.substr(1) == id)
      changes.push_back({now, line[0] == '1'});
  }
  return changes;
}

// Reads 8N1 bytes off a line's changes at the given bit time: each byte's
// start time and value.
std::vector<std::pair<uint64_t, uint8_t>> decode_uart(const std::vector<std::pair<uint64_t, bool>>& changes,
                                                      double bit_ns) {
  auto level_at = [&](double t) {
    bool level = true;  // idle high
    for (const auto& [time, l] : changes) {
      if (double(time) > t) break;
      level = l;
    }
    return level;
  };
  std::vector<std::pair<uint64_t, uint8_t>> bytes;
  double busy_until = 0;
  for (const auto& [time, level] : changes) {
    if (level || double(time) < busy_until) continue;  // not a start bit
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte |= uint8_t(level_at(time + (i + 1.5) * bit_ns) << i);
    bytes.push_back({time, byte});
    busy_until = time + 9.5 * bit_ns;
  }
  return bytes;
}

// ECHO answers through UART0's port exactly, and the trace shows its bytes
// on TXD0 (PA5) back to back: ten bit times of 16 x 130 clocks at 20 MHz.
TEST(Round, EchoAnswersOnTheUartPortAtItsLineRate) {
  ExampleOnBoard run("ECHO", {"--speed", "max"}, true);
  ASSERT_TRUE(run.running);
  RawPort uart(run.dir.file("COM4"));
  ASSERT_TRUE(uart.send("hello 0\r"));
  std::string expected = "hello 0\r" + echo_reply;
  EXPECT_EQ(uart.received(expected.size()), expected);
  ASSERT_TRUE(run.end());
  constexpr double bit_ns = 16 * 130 * 50.0;
  auto bytes = decode_uart(pin_changes(slurp(run.dir.file("pins.vcd")), 0, 5), bit_ns);
  std::string heard;
  for (const auto& b : bytes) heard += char(b.second);
  ASSERT_EQ(heard, expected);
  size_t block = std::string("hello 0\r").size();
  for (size_t i = block + 1; i < bytes.size(); ++i)
    ASSERT_EQ(bytes[i].first - bytes[i - 1].first, uint64_t(10 * bit_ns)) << "byte " << i;
}

// TIMER toggles PA0 from timer 0's interrupt every 200 ms of chip time; the
// console's LEDs follow it (in real time, as a user watches them).
TEST(Round, TimerBlinksWithItsPeriodInTheTrace) {
  ExampleOnBoard run("TIMER", {}, true);
  ASSERT_TRUE(run.running);
  // The console shows the pin both ways, twice: several periods have passed.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(run.board->wait_for("PA ****.***"));  // PA3: CTS0, held low by the port
    ASSERT_TRUE(run.board->wait_for("PA ****.**."));
  }
  // The trace follows the run: its file shows the toggles while the board
  // still runs (it is written out at least every 100 ms).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto changes = pin_changes(slurp(run.dir.file("pins.vcd")), 0, 0);
  while (changes.size() < 6 && std::chrono::steady_clock::now() < until) {
    poll(nullptr, 0, 20);
    changes = pin_changes(slurp(run.dir.file("pins.vcd")), 0, 0);
  }
  ASSERT_GE(changes.size(), 6u) << "the trace file lags the run";
  ASSERT_TRUE(run.end());
  // The levels at the trace's start, PA0 made an output (low), the first
  // toggle a timer period after the timer started; then one every period.
  changes = pin_changes(slurp(run.dir.file("pins.vcd")), 0, 0);
  for (size_t i = 3; i < changes.size(); ++i) {
    EXPECT_NE(changes[i].second, changes[i - 1].second);
    ASSERT_EQ(changes[i].first - changes[i - 1].first, 200'000'000u) << "change " << i;
  }
}

// A register the board does not model is named on its console.
TEST(Round, AnUnmodelledRegisterIsNamed) {
  ExampleOnBoard run("DMA", {"--speed", "max"}, false,
                     "        ORG     %1000\n:START  LDX     %FB0,#1\n:LOOP   JR      :LOOP\n");
  ASSERT_TRUE(run.running);  // the line comes before the status line's "running"
  EXPECT_NE(run.board->output().find("vboard: the program writes FB0h (DMA), which the board does not model"),
            std::string::npos) << run.board->output();
}

// The board reports "running" as the CPU leaves reset, before ECHO has set
// up its UART; a byte that reaches the line before the receiver is on is
// lost, as on a real board, and on a loaded machine the board may run that
// set-up only after the first bytes typed have arrived. So a user (and a
// test) knows ECHO listens when it echoes: a probe is typed until it comes
// back.
bool echo_listens(harness::PtyProgram& terminal) {
  for (int tries = 0; tries < 40; ++tries) {
    terminal.type(".");
    if (terminal.wait_for(".", 500)) return true;
  }
  return false;
}

// sunap on UART0's port: what is typed comes back, and menu item 1 saves
// the block ECHO sends between its two "~".
TEST(Round, SunapTalksToEcho) {
  ExampleOnBoard run("ECHO", {});
  ASSERT_TRUE(run.running);
  harness::PtyProgram sunap(SUNAP_PATH, {}, run.dir.path());
  ASSERT_TRUE(sunap.wait_for("COM port number?(1-99)"));
  sunap.type("4\r");
  ASSERT_TRUE(sunap.wait_for("Ready"));
  ASSERT_TRUE(echo_listens(sunap));
  sunap.type("abc");
  EXPECT_TRUE(sunap.wait_for("abc"));
  sunap.type("~");
  ASSERT_TRUE(sunap.wait_for("3:Quit)"));
  sunap.type("1\r");
  ASSERT_TRUE(sunap.wait_for("Save file name?"));
  sunap.type("BLOCK.TXT\r");
  EXPECT_TRUE(sunap.wait_for("Done"));
  std::string block = slurp(run.dir.file("BLOCK.TXT"));
  std::string sent = "ECHO.ASM data block\r\n0000 0102030405060708\r\n0008 090A0B0C0D0E0F10\r\n";
  EXPECT_EQ(block.substr(0, sent.size()), sent);
  sunap.type("~");
  ASSERT_TRUE(sunap.wait_for("3:Quit)"));
  sunap.type("3\r");
  EXPECT_EQ(sunap.wait_exit(), 0);
}

// The README's first command ends with scripts/demo.sh: the round as a user
// runs it, in real time.
TEST(Round, DemoScriptRunsTheWholeRound) {
  std::string build = VBOARD_PATH;
  build = build.substr(0, build.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  harness::PtyProgram demo(EXAMPLES_DIR "/../scripts/demo.sh", {build});
  EXPECT_TRUE(demo.wait_for("ok  BLOCK.TXT holds the block ECHO sent", 120000)) << demo.output();
  EXPECT_EQ(demo.wait_exit(120000), 0) << demo.output();
}

}  // namespace
