// A peripheral added through its record alone (no edit to any list of the
// chip): the program reaches its registers through the CPU's I/O table, and
// the chip advances, schedules and resets it with the built-in models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/assembler/assembly_fixture.h"
#include "vboard/chip_peripherals.h"
#include "vboard/chip.h"
#include "vboard/ocd_chip.h"

namespace vboard {
namespace {

using periph::Time;

// A stand-in at the DMA's addresses (which the board does not model): a
// byte written to FB0h comes back inverted, and 100 clocks later bit 0 of
// FB1h says the transfer is done.
struct StandIn {
  uint8_t data = 0, status = 0;
  Time done_at = periph::never;
  int resets = 0;
};
constexpr Time transfer = 100;

StandIn& of(void* c) { return *static_cast<StandIn*>(c); }
uint8_t stand_in_read(void* c, uint16_t a, Time) { return a == 0xFB0 ? of(c).data : of(c).status; }
void stand_in_write(void* c, uint16_t a, uint8_t v, Time t) {
  if (a != 0xFB0) return;
  of(c).data = uint8_t(~v);
  of(c).status = 0;
  of(c).done_at = t + transfer;
}
void stand_in_reset(void* c, ResetCause, Time) { of(c) = {.resets = of(c).resets + 1}; }
void stand_in_advance(void* c, Time t) {
  if (t < of(c).done_at) return;
  of(c).status |= 0x01;
  of(c).done_at = periph::never;
}
Time stand_in_next(const void* c) { return static_cast<const StandIn*>(c)->done_at; }

periph::Peripheral record(StandIn& s) {
  return {"stand-in", 0xFB0, 0xFB1, nullptr, &s, stand_in_read, stand_in_write, stand_in_reset,
          stand_in_advance, stand_in_next, true, nullptr};
}

void load(Chip& chip, const std::vector<std::string>& source) {
  mavek::Assembly a = mavek::testing::assemble(source);
  for (const mavek::Statement& s : a.lines) {
    ASSERT_EQ(s.error_code, 0) << s.source_text;
    for (size_t i = 0; i < s.length; ++i) chip.flash[uint16_t(s.address + i)] = s.code[i];
  }
  chip.flash[2] = 0x10;
  chip.flash[3] = 0x00;
}

// R1 counts the polls until the transfer is done; R2 gets the data back.
const std::vector<std::string> program = {
    "        ORG     %1000",
    "        LD      R1,#0",
    "        LDX     %FB0,#%5A",
    ":WAIT   INC     R1",
    "        LDX     R3,%FB1",
    "        TM      %E3,#1",
    "        JR      /Z,:WAIT",
    "        LDX     R2,%FB0",
    ":IDLE   JR      :IDLE",
};

TEST(PeripheralRecord, AStandInIsReadWrittenAdvancedAndResetThroughItsRecord) {
  StandIn s;
  Chip chip = make_chip({});
  add_peripheral(chip, record(s));
  load(chip, program);
  reset_chip(chip, ResetCause::power_on);
  EXPECT_EQ(s.resets, 1);
  advance_chip(chip, chip.cpu.cycles + 2000);
  EXPECT_EQ(chip.cpu.regs[0x002], 0xA5);   // written, then read through the CPU
  EXPECT_GT(chip.cpu.regs[0x001], 1);      // the transfer took its time ...
  EXPECT_LT(chip.cpu.regs[0x001], transfer);  // ... and ended on its event
  EXPECT_EQ(chip.notice, "");              // not reported as unmodelled
  reset_chip(chip, ResetCause::pin);
  EXPECT_EQ(s.resets, 2);
  EXPECT_EQ(s.status, 0);
}

}  // namespace
}  // namespace vboard
