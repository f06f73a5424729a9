// The trace of an emulator revision, read with the command sequence of the
// maker's debug monitor (its trace subsystem: T shows the registers, W
// writes the control or an event, R reads and decodes the buffer), and the
// events that start, stop and break.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/vboard/chip_frames.h"
#include "vboard/chip.h"

namespace vboard {
namespace {

using namespace testing;

ChipOptions emulator() {
  ChipOptions o;
  o.revision = {0x81, 0x00};
  return o;
}

// LD 20h,#11h; INC 20h; LD 21h,20h; CALL 1010h ... 1010h: RET; JR $.
const Bytes program = {0xE6, 0x20, 0x11, 0x20, 0x20, 0xE4, 0x20, 0x21, 0xD6, 0x10, 0x10, 0x8B, 0xFE,
                       0xFF, 0xFF, 0xFF, 0xAF};

Chip loaded(const ChipOptions& options = emulator()) {
  Chip chip = debug_chip(options);
  std::copy(program.begin(), program.end(), chip.flash.begin() + 0x1000);
  write_pc(chip, 0x1000);
  write_reg(chip, 0xFFE, 0x01);  // SP 0100h
  write_reg(chip, 0xFFF, 0x00);
  return chip;
}

uint16_t word_at(const std::string& s, size_t at) { return uint16_t(uint8_t(s.at(at)) << 8 | uint8_t(s.at(at + 1))); }

// One frame as the monitor's "R" shows it, without the disassembly.
std::string decode(const std::string& f) {
  auto b = [&](int i) { return unsigned(uint8_t(f.at(size_t(i)))); };
  char line[80];
  if ((b(2) & 0xF0) == 0xF0) {
    std::snprintf(line, sizeof line, "Timestamp: %08X", b(4) << 24 | b(5) << 16 | b(6) << 8 | b(7));
    return line;
  }
  std::string s;
  switch (b(2) & 0xC0) {
    case 0x40: std::snprintf(line, sizeof line, "PC:%04X  ", b(6) << 8 | b(7)); s = line; break;
    case 0x80: s = "IntAck   "; break;
    case 0xC0: s = "DmaAck   "; break;
    default: s = "Idle     "; break;
  }
  std::snprintf(line, sizeof line, "Flags:%02X  SP:%04X", b(5), b(0) << 8 | b(1));
  s += line;
  unsigned a = b(3) | (b(2) & 0x0F) << 8;
  if ((b(2) & 0x30) == 0x10) std::snprintf(line, sizeof line, "  RegWr A:%03X D:%02X", a, b(4)), s += line;
  if ((b(2) & 0x30) == 0x20) std::snprintf(line, sizeof line, "  RegRd A:%03X D:%02X", a, b(4)), s += line;
  return s;
}

std::vector<std::string> read_buffer(Chip& chip, uint16_t start, uint16_t size) {
  std::string raw = frame(chip, {0x40, 0x08, uint8_t(start >> 8), uint8_t(start), uint8_t(size >> 8), uint8_t(size)});
  EXPECT_EQ(raw.size(), size_t(size) * 8);
  std::vector<std::string> lines;
  for (size_t i = 0; i + 8 <= raw.size(); i += 8) lines.push_back(decode(raw.substr(i, 8)));
  return lines;
}

void write_event(Chip& chip, uint8_t n, uint8_t ctl, uint16_t mask_addr, uint8_t mask_data, uint16_t addr,
                 uint8_t data) {
  frame(chip, {0x40, 0x04, n, ctl, uint8_t(mask_addr >> 8), uint8_t(mask_addr), mask_data, 0x00, 0x00, 0x00,
               uint8_t(addr >> 8), uint8_t(addr), data, 0x00, 0x00, 0x00});
}

TEST(Trace, TheMonitorsCommandsReadWhatTheCpuRan) {
  Chip chip = loaded();
  EXPECT_EQ(word_at(frame(chip, {0x00}), 0) & 0x8000, 0x8000);  // trce_available
  frame(chip, {0x40, 0x02, 0x81});                               // W C 81: clear, tracing on
  EXPECT_EQ(frame(chip, {0x40, 0x03}), "\x80");
  frame(chip, {0x04, 0x60});  // G: run with breakpoints and acknowledge
  advance_chip(chip, chip.cpu.cycles + 60);
  frame(chip, {0x04, 0xC0});  // S
  // T: status, control, write pointer, four events.
  EXPECT_EQ(uint8_t(frame(chip, {0x40, 0x01}).at(0)) & 0x80, 0x80);
  uint16_t written = word_at(frame(chip, {0x40, 0x06}), 0);
  for (uint8_t n = 0; n < 4; ++n) EXPECT_EQ(frame(chip, {0x40, 0x05, n}), std::string(13, '\0'));
  std::vector<std::string> lines = read_buffer(chip, 0, 8);
  std::vector<std::string> expected = {
      "PC:1000  Flags:00  SP:0100  RegWr A:020 D:11",
      "PC:1003  Flags:00  SP:0100  RegWr A:020 D:12",
      "PC:1005  Flags:00  SP:0100  RegWr A:021 D:12",
      "PC:1008  Flags:00  SP:00FE  RegWr A:0FF D:0B",
      "Idle     Flags:00  SP:00FE  RegWr A:0FE D:10",
      "PC:1010  Flags:00  SP:0100",
      "PC:100B  Flags:00  SP:0100",
      "PC:100B  Flags:00  SP:0100",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_GE(written, 8);
  // The pointer is the next frame's index: the last frame is the JR the CPU stopped at.
  EXPECT_EQ(read_buffer(chip, uint16_t(written - 1), 1)[0], "PC:100B  Flags:00  SP:0100");
}

// With time frames the trace listens after each instruction; without, the
// CPU writes the frames itself: both frame an interrupt entry alike.
TEST(Trace, ReadsTimeFramesAndInterruptEntriesWhenAsked) {
  for (bool time_frames : {true, false}) {
    Chip chip = loaded();
    write_reg(chip, 0xFC1, 0x80);  // timer 2 (source 7) at level 2, IRQE on
    write_reg(chip, 0xFC0, 0x80);
    write_reg(chip, 0xFCF, 0x80);
    chip.flash[0x0008] = 0x10;  // its vector: 1010h
    chip.flash[0x0009] = 0x10;
    frame(chip, {0x40, 0x02, uint8_t(time_frames ? 0xE1 : 0xA1)});  // on, reads (time frames)
    frame(chip, {0x10});                                             // a step takes the interrupt
    std::vector<std::string> lines = read_buffer(chip, 0, 5);
    if (time_frames) {
      EXPECT_EQ(lines[0].rfind("Timestamp: ", 0), 0u);
      lines.erase(lines.begin());
    }
    EXPECT_EQ(lines[0], "IntAck   Flags:00  SP:00FD  RegWr A:0FF D:00");
    EXPECT_EQ(lines[1], "Idle     Flags:00  SP:00FD  RegWr A:0FE D:10");
    EXPECT_EQ(lines[2], "Idle     Flags:00  SP:00FD  RegWr A:0FD D:00");
    std::string raw = frame(chip, {0x40, 0x08, 0x00, uint8_t(time_frames ? 1 : 0), 0x00, 0x01});
    EXPECT_EQ(word_at(raw, 6), 0x0008);  // the vector's address
  }
}

TEST(Trace, AnEventOnADataWriteStopsTheCpuAfterTheInstruction) {
  Chip chip = loaded();
  // Event 0: a write of 12h to 021h stops the CPU (tracing stays off).
  write_event(chip, 0, 0x80 | 0x40 | 0x01, 0x0FFF, 0xFF, 0x021, 0x12);
  frame(chip, {0x04, 0x60});
  std::string ack = chip.to_host;
  advance_chip(chip, chip.cpu.cycles + 1000);
  EXPECT_TRUE(debug_mode(chip));
  EXPECT_EQ(chip.to_host.substr(ack.size()), "\xFF");
  EXPECT_EQ(read_pc(chip), 0x1008);  // after LD 21h,20h
  EXPECT_EQ(uint8_t(frame(chip, {0x40, 0x01}).at(0)), 0x01);  // event 0 matched, not tracing
  EXPECT_EQ(frame(chip, {0x40, 0x06}), std::string(2, '\0'));  // nothing written
}

TEST(Trace, EventsStartAndStopTracing) {
  Chip chip = loaded();
  // The instruction at 1005h starts tracing, the one at 1010h (RET) ends it:
  // the control as the event leaves it decides whether its frames are written.
  frame(chip, {0x40, 0x04, 0x01, 0xA0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x10, 0x05});
  frame(chip, {0x40, 0x04, 0x02, 0x90, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x10, 0x10});
  frame(chip, {0x04, 0x60});
  advance_chip(chip, chip.cpu.cycles + 200);
  frame(chip, {0x04, 0xC0});
  std::vector<std::string> lines = read_buffer(chip, 0, 3);
  EXPECT_EQ(lines[0], "PC:1005  Flags:00  SP:0100  RegWr A:021 D:12");
  EXPECT_EQ(lines[1].substr(0, 8), "PC:1008 ");
  EXPECT_EQ(lines[2], "Idle     Flags:00  SP:00FE  RegWr A:0FE D:10");
  EXPECT_EQ(frame(chip, {0x40, 0x06}), std::string("\x00\x03", 2));
}

TEST(Trace, AChipWithoutTheEmulatorBitIgnoresTraceCommands) {
  Chip chip = loaded({});
  EXPECT_EQ(frame(chip, {0x40}), "");
  EXPECT_EQ(frame(chip, {0x03}), std::string(2, '\0'));  // the next byte starts a frame of its own
}

}  // namespace
}  // namespace vboard
