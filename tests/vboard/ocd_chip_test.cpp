// The simulated chip: frames by their formats, debug mode, the flash
// controller's rules, the information area and the CRC.
#include "vboard/ocd_chip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vboard/chip_frames.h"

namespace vboard {
namespace {

using namespace testing;

void write_flash(Chip& chip, uint8_t low, uint8_t v) { write_reg(chip, uint16_t(0xF00 | low), v); }
uint8_t status(Chip& chip) { return frame(chip, {0x09, 0x0F, 0xF8, 0x01}).at(0); }
void unlock(Chip& chip) {
  write_flash(chip, 0xF8, 0x00);
  write_flash(chip, 0xF8, 0x73);
  write_flash(chip, 0xF8, 0x8C);
}
void program(Chip& chip, uint16_t address, const Bytes& data) {
  Bytes f = {0x0A, uint8_t(address >> 8), uint8_t(address), 0x00, uint8_t(data.size())};
  f.insert(f.end(), data.begin(), data.end());
  frame(chip, f);
}
std::string read(Chip& chip, uint16_t address, uint16_t size) {
  return frame(chip, {0x0B, uint8_t(address >> 8), uint8_t(address), uint8_t(size >> 8),
                      uint8_t(size)});
}

TEST(OcdFrames, EachFrameIsParsedByItsFormat) {
  struct Case { Bytes frame; Bytes answer; };
  const std::vector<Case> cases = {
      {{0x00}, {0x01, 0x10}},                             // revision
      {{0x02}, {0x80}},                                   // status: debug mode
      {{0x03}, {0x00, 0x00}},                             // runtime counter
      {{0x05}, {0x80}},                                   // control
      {{0x06, 0x12, 0x34}, {}},                           // write PC
      {{0x07}, {0xFF, 0xFF}},                             // PC: the erased reset vector                             // read PC
      {{0x08, 0x0F, 0xFA, 0x02, 0x0F, 0xA0}, {}},         // write 2 registers
      {{0x09, 0x0F, 0xF9, 0x01}, {0x00}},                 // read register
      {{0x0A, 0x20, 0x00, 0x00, 0x02, 0x12, 0x34}, {}},   // write memory, locked
      {{0x0B, 0x20, 0x00, 0x00, 0x03}, {0xFF, 0xFF, 0xFF}},
      {{0x0C, 0x00, 0x10, 0x00, 0x02, 0xAA, 0xBB}, {}},   // data memory: dropped
      {{0x0D, 0x00, 0x10, 0x00, 0x02}, {0xFF, 0xFF}},
      {{0x0E}, {0xFF, 0xFF}},                             // CRC of an erased chip
      {{0x10}, {}},                                       // step
      {{0x11, 0xAB}, {}},                                 // stuff
      {{0x12, 0x0F}, {}},                                 // execute NOP
      {{0x12, 0xE6, 0x20, 0x55}, {}},                     // execute LD 20h,#55h
      {{0x12, 0x1F, 0x70, 0x42}, {}},                     // execute PUSH #42h (1Fh page)
  };
  for (const Case& c : cases) {
    Chip chip = debug_chip();
    EXPECT_EQ(frame(chip, c.frame), bytes(c.answer)) << "command " << int(c.frame[0]);
    // The next byte starts a new frame: nothing was left over or missing.
    EXPECT_EQ(frame(chip, {0x00}), bytes({0x01, 0x10})) << "command " << int(c.frame[0]);
  }
}

TEST(OcdFrames, RegistersAndCountsWrapAndZeroMeansFull) {
  Chip chip = debug_chip();
  EXPECT_EQ(frame(chip, {0x06, 0x12, 0x34}), "");
  EXPECT_EQ(frame(chip, {0x07}), bytes({0x12, 0x34}));
  frame(chip, {0x08, 0x0F, 0xFA, 0x02, 0x0F, 0xA0});  // frequency 4000 kHz
  EXPECT_EQ(frame(chip, {0x09, 0x0F, 0xFA, 0x02}), bytes({0x0F, 0xA0}));
  EXPECT_EQ(chip.cpu.regs[reg_freq_high], 0x0F);
  EXPECT_EQ(chip.cpu.regs[reg_freq_low], 0xA0);
  // Only the low nibble of the high address byte counts; count 0 is 256.
  Bytes f = {0x08, 0xF1, 0x00, 0x00};
  for (int i = 0; i < 256; ++i) f.push_back(uint8_t(i));
  frame(chip, f);
  std::string back = frame(chip, {0x09, 0x01, 0x00, 0x00});
  ASSERT_EQ(back.size(), 256u);
  EXPECT_EQ(uint8_t(back[255]), 255);
  EXPECT_EQ(chip.cpu.regs[0x1FF], 255);
  // Size 0000h is 65536 bytes, and the address wraps past FFFFh.
  chip.flash[0] = 0x5A;
  std::string all = read(chip, 0x0001, 0x0000);
  ASSERT_EQ(all.size(), 65536u);
  EXPECT_EQ(uint8_t(all.back()), 0x5A);
}

TEST(OcdFrames, SyncComesFirstAndStray80IsIgnoredOnlyBetweenFrames) {
  Chip chip = make_chip({});
  EXPECT_EQ(chip_on_byte(chip, 0x00), "");  // not synced: not understood
  EXPECT_EQ(chip_on_byte(chip, 0x80), "");
  EXPECT_EQ(chip_on_byte(chip, 0x80), "");  // stray sync
  EXPECT_TRUE(between_frames(chip));
  EXPECT_EQ(frame(chip, {0x00}), bytes({0x01, 0x10}));
  frame(chip, {0x04, 0x80});  // 80h as a frame's data byte is data
  EXPECT_TRUE(debug_mode(chip));
  unlock(chip);
  program(chip, 0x3000, {0x80});
  EXPECT_EQ(chip.flash[0x3000], 0x80);
}

TEST(OcdFrames, UnknownCommandBytesAreIgnored) {
  Chip chip = debug_chip();
  for (uint8_t b : {0x0F, 0x13, 0x7F, 0xF2, 0xF4, 0xFF}) {
    EXPECT_EQ(chip_on_byte(chip, b), "") << int(b);
    EXPECT_TRUE(between_frames(chip)) << int(b);
  }
  EXPECT_EQ(frame(chip, {0x00}), bytes({0x01, 0x10}));
}

// A later debugger's write-counter command sent to 01.10, whose bytes would
// read as an Execute frame (12h E6h ...): consumed, and nothing runs.
TEST(OcdFrames, ACommandTheRevisionLacksKeepsTheFramesAfterItsMeaning) {
  Chip chip = debug_chip();
  write_pc(chip, 0x1000);
  EXPECT_EQ(frame(chip, {0x01, 0x12, 0xE6}), "");
  EXPECT_EQ(frame(chip, {0x00}), bytes({0x01, 0x10}));
  EXPECT_EQ(frame(chip, {0x07}), bytes({0x10, 0x00}));
  EXPECT_EQ(chip.counter, 0);
}
TEST(OcdFrames, OutsideDebugModeOnlyTheOcdRegistersAct) {
  ChipOptions options;
  options.revision = {0x02, 0x31};
  Chip chip = synced_chip(options);
  chip.flash[0x1000] = 0x00;
  struct Case { Bytes frame; Bytes answer; };
  const std::vector<Case> cases = {
      {{0x00}, {0x02, 0x31}},
      {{0x02}, {0x00}},
      {{0x04, 0x01}, {}},
      {{0x05}, {0x01}},
      {{0x03}, {0xFF, 0xFF}},
      {{0x07}, {0xFF, 0xFF}},
      {{0x08, 0x0F, 0xFA, 0x01, 0x42}, {}},
      {{0x09, 0x0F, 0xFA, 0x02}, {0xFF, 0xFF}},
      {{0x0A, 0x10, 0x00, 0x00, 0x01, 0x00}, {}},
      {{0x0B, 0x10, 0x00, 0x00, 0x02}, {0xFF, 0xFF}},
      {{0x0E}, {0xFF, 0xFF}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frame(chip, c.frame), bytes(c.answer)) << "command " << int(c.frame[0]);
  EXPECT_EQ(chip.cpu.regs[reg_freq_high], 0x00);  // the register write had no effect
  frame(chip, {0x04, 0x80});
  EXPECT_EQ(frame(chip, {0x0B, 0x10, 0x00, 0x00, 0x01}), bytes({0x00}));
}

TEST(OcdFrames, MemorySizeQueryAnswers64KInDebugMode) {
  Chip chip = debug_chip();
  EXPECT_EQ(frame(chip, {0xF3, 0x84}), bytes({0x07}));
  EXPECT_EQ(frame(chip, {0xF3, 0x85}), "");  // other sub-commands: nothing
  EXPECT_EQ(frame(chip, {0x00}), bytes({0x01, 0x10}));
  chip = synced_chip();
  EXPECT_EQ(frame(chip, {0xF3, 0x84}), bytes({0xFF}));  // like every read outside
}

// The chip the maker's tools reset: flash controller set up and unlocked,
// registers and PC changed, a reset vector in flash.
Chip chip_before_reset() {
  Chip chip = debug_chip();
  unlock(chip);
  program(chip, 0x0002, {0x12, 0x34});
  write_flash(chip, 0xF9, 0x80);
  frame(chip, {0x08, 0x0F, 0xFA, 0x02, 0x0F, 0xA0});
  frame(chip, {0x08, 0x0F, 0xC0, 0x01, 0x21});  // IRQ0
  frame(chip, {0x08, 0x0F, 0xCF, 0x01, 0x80});  // IRQCTL
  frame(chip, {0x08, 0x0F, 0xFC, 0x02, 0xFF, 0xE0});  // FLAGS, RP
  frame(chip, {0x08, 0x01, 0x23, 0x01, 0x5A});  // RAM
  frame(chip, {0x06, 0x20, 0x00});
  unlock(chip);
  return chip;
}

TEST(OcdReset, ResetBitResetsTheChipAndClearsWhenDone) {
  Chip chip = chip_before_reset();
  EXPECT_EQ(frame(chip, {0x04, 0xC1}), "");  // debug mode, breakpoints, reset
  EXPECT_EQ(frame(chip, {0x05}), bytes({0xC1}));  // the reset still runs
  EXPECT_EQ(frame(chip, {0x05}), bytes({0xC0}));  // done; debug mode stays
  EXPECT_EQ(frame(chip, {0x02}), bytes({0x80}));
  EXPECT_EQ(frame(chip, {0x07}), bytes({0x12, 0x34}));  // PC from the vector
  EXPECT_EQ(frame(chip, {0x09, 0x0F, 0xF8, 0x04}), bytes({0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(frame(chip, {0x09, 0x0F, 0xC0, 0x01}), bytes({0x00}));
  EXPECT_EQ(frame(chip, {0x09, 0x0F, 0xCF, 0x01}), bytes({0x00}));
  EXPECT_EQ(frame(chip, {0x09, 0x0F, 0xFC, 0x02}), bytes({0x03, 0x00}));  // F2 F1 kept; RP
  EXPECT_EQ(frame(chip, {0x09, 0x01, 0x23, 0x01}), bytes({0x5A}));  // RAM kept
  program(chip, 0x3000, {0x00});  // the flash controller is locked
  EXPECT_EQ(chip.flash[0x3000], 0xFF);
  EXPECT_EQ(read(chip, 0xFE40, 2), bytes({0xFF, 0xFF}));  // main memory mapped again
}

TEST(OcdReset, EveryResetKeepsOnlyTheUserFlags) {
  for (ResetCause cause : {ResetCause::pin, ResetCause::watchdog, ResetCause::stop_recovery}) {
    Chip chip = debug_chip();
    write_reg(chip, 0xFFC, 0xFE);
    reset_chip(chip, cause);
    EXPECT_EQ(chip.cpu.regs[0xFFC], 0x02) << int(cause);
  }
  EXPECT_EQ(make_chip({}).cpu.regs[0xFFC], 0x00);  // power-up gives 0
}

TEST(OcdReset, ResetOutsideDebugModeLeavesItOff) {
  Chip chip = chip_before_reset();
  frame(chip, {0x04, 0x01});
  EXPECT_EQ(frame(chip, {0x05}), bytes({0x01}));
  EXPECT_EQ(frame(chip, {0x05}), bytes({0x00}));
  EXPECT_EQ(frame(chip, {0x02}), bytes({0x00}));
  frame(chip, {0x04, 0x80});
  EXPECT_EQ(frame(chip, {0x07}), bytes({0x12, 0x34}));
  EXPECT_EQ(status(chip), 0x00);
}

TEST(FlashController, StatusFollowsTheUnlockSequence) {
  struct Case { Bytes writes; uint8_t status; };
  const std::vector<Case> cases = {
      {{}, 0x00},
      {{0x73}, 0x01},
      {{0x73, 0x8C}, 0x03},
      {{0x73, 0x8C, 0x00}, 0x00},
      {{0x73, 0x73}, 0x00},        // wrong sequences lock again
      {{0x8C}, 0x00},
      {{0x73, 0x42}, 0x00},
      {{0x73, 0x8C, 0x73}, 0x00},
      {{0x73, 0x95}, 0x00},        // erase before unlocking: locked
  };
  for (const Case& c : cases) {
    Chip chip = debug_chip();
    for (uint8_t v : c.writes) write_flash(chip, 0xF8, v);
    EXPECT_EQ(status(chip), c.status) << "after " << c.writes.size() << " writes";
  }
  ChipOptions older;
  older.unlocked_status = 0x02;
  Chip chip = debug_chip(older);
  unlock(chip);
  EXPECT_EQ(status(chip), 0x02);
}

TEST(FlashController, ProgrammingOnlyWhileUnlockedAndOnlyClearsBits) {
  Chip chip = debug_chip();
  program(chip, 0x1000, {0x0F, 0x8B});
  EXPECT_EQ(read(chip, 0x1000, 2), bytes({0xFF, 0xFF}));  // locked: ignored
  EXPECT_FALSE(chip.flash_changed);
  unlock(chip);
  program(chip, 0x1000, {0x0F, 0x8B, 0xFD});
  EXPECT_TRUE(chip.flash_changed);
  program(chip, 0x1000, {0xF3, 0xFF});  // new = old AND data
  EXPECT_EQ(read(chip, 0x0FFF, 5), bytes({0xFF, 0x03, 0x8B, 0xFD, 0xFF}));
  chip.flash_changed = false;
  program(chip, 0x1000, {0xFF});  // nothing changes: nothing to save
  EXPECT_FALSE(chip.flash_changed);
  write_flash(chip, 0xF8, 0x00);
  program(chip, 0x1003, {0x00});
  EXPECT_EQ(chip.flash[0x1003], 0xFF);
}

TEST(FlashController, PageEraseIsBusyThenLocksAgain) {
  Chip chip = debug_chip();
  chip.flash.fill(0x00);
  write_flash(chip, 0xF9, 0x08);
  write_flash(chip, 0xF8, 0x95);  // locked: no erase
  EXPECT_EQ(chip.flash[0x1000], 0x00);
  unlock(chip);
  write_flash(chip, 0xF9, 0x08);
  write_flash(chip, 0xF8, 0x95);
  EXPECT_TRUE(chip.flash_changed);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(status(chip), 0x10) << "read " << i;
  EXPECT_EQ(status(chip), 0x00);
  EXPECT_EQ(read(chip, 0x0FFF, 1), bytes({0x00}));
  EXPECT_EQ(read(chip, 0x1000, 1), bytes({0xFF}));
  EXPECT_EQ(read(chip, 0x11FF, 2), bytes({0xFF, 0x00}));
  program(chip, 0x1000, {0x12});  // locked again after the erase
  EXPECT_EQ(chip.flash[0x1000], 0xFF);
  unlock(chip);
  write_flash(chip, 0xF8, 0x63);  // mass erase
  EXPECT_EQ(status(chip), 0x20);
  EXPECT_EQ(chip.flash[0x0000], 0xFF);
}

TEST(FlashController, BusyReadsAreConfigurableOrEndless) {
  ChipOptions quick;
  quick.busy_reads = 0;
  Chip chip = debug_chip(quick);
  unlock(chip);
  write_flash(chip, 0xF8, 0x95);
  EXPECT_EQ(status(chip), 0x00);
  ChipOptions stuck;
  stuck.busy_forever = true;
  chip = debug_chip(stuck);
  unlock(chip);
  write_flash(chip, 0xF8, 0x95);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(status(chip), 0x10);
  write_flash(chip, 0xF8, 0x00);  // a busy controller does not listen
  EXPECT_EQ(status(chip), 0x10);
}

TEST(InformationArea, MappedOverTheTopPageByPageSelectBit7) {
  Chip chip = debug_chip();
  unlock(chip);
  program(chip, 0xFE40, {0x00});
  write_flash(chip, 0xF9, 0x80);
  EXPECT_EQ(read(chip, 0xFE40, 20), "Z8F6423FT020SC      ");  // blanks after the name: plain text in a pipe
  EXPECT_EQ(read(chip, 0xFDFF, 2), bytes({0xFF, 0xFF}));  // FE00h: info, not flash
  unlock(chip);
  program(chip, 0xFE41, {0x00});  // the info area is not programmed
  write_flash(chip, 0xF8, 0x95);    // nor erased: page select says info
  EXPECT_EQ(status(chip), 0x10);
  EXPECT_EQ(read(chip, 0xFE40, 2), "Z8");
  write_flash(chip, 0xF9, 0x7F);
  EXPECT_EQ(read(chip, 0xFE40, 2), bytes({0x00, 0xFF}));  // the flash underneath
  ChipOptions other;
  other.part_number = "Z8F6421PM020SC";
  chip = debug_chip(other);
  write_flash(chip, 0xF9, 0x80);
  EXPECT_EQ(read(chip, 0xFE40, 15), "Z8F6421PM020SC ");
}

// The area begins at FE00h itself: mapped, FE00h reads the area and a
// frame programming across FDFFh/FE00h changes only the flash below it.
TEST(InformationArea, BeginsAtFE00) {
  Chip chip = debug_chip();
  unlock(chip);
  program(chip, 0xFE00, {0xF0});  // the flash underneath, before mapping
  write_flash(chip, 0xF9, 0x80);
  EXPECT_EQ(read(chip, 0xFDFF, 2), bytes({0xFF, 0xFF}));  // FE00h: the area's FFh
  unlock(chip);
  program(chip, 0xFDFE, {0x00, 0x00, 0x0F});
  EXPECT_EQ(read(chip, 0xFDFE, 3), bytes({0x00, 0x00, 0xFF}));
  EXPECT_EQ(chip.info[0], 0xFF);
  write_flash(chip, 0xF9, 0x7F);
  EXPECT_EQ(read(chip, 0xFDFE, 3), bytes({0x00, 0x00, 0xF0}));  // FE00h was not programmed
}

TEST(ProgramCrc, IsTheX25Crc) {
  std::string check = "123456789";
  EXPECT_EQ(program_crc({reinterpret_cast<const uint8_t*>(check.data()), check.size()}),
            0x906E);
  Chip chip = debug_chip();
  EXPECT_EQ(frame(chip, {0x0E}), bytes({0xFF, 0xFF}));  // erased chip
  unlock(chip);
  program(chip, 0x1000, {0x0F, 0x8B, 0xFD});
  write_flash(chip, 0xF9, 0x80);  // the info area is not part of it
  EXPECT_EQ(frame(chip, {0x0E}), bytes({0x6C, 0xAD}));  // high byte first
}

}  // namespace
}  // namespace vboard
