// The interrupt controller as a program meets it: levels and the fixed order
// within a level, the vectors of this part, what entry pushes and IRET
// restores, the master enable, ATM's hold-off and HALT's wake-up.
#include <gtest/gtest.h>

#include <vector>

#include "tests/vboard/cpu_fixture.h"

namespace vboard::ez8 {
namespace {

using testing::TestCpu;

constexpr uint8_t EI = 0x9F, DI = 0x8F, IRET = 0xBF, NOP = 0x0F, HALT = 0x7F, ATM = 0x2F;
constexpr uint16_t handler_base = 0x2000;  // source n's handler at 2000h + 10h * n

// A program that enables interrupts and then idles in "JR $"; every source's
// vector points at a handler that is a lone IRET.
TestCpu idle_program(std::vector<uint8_t> code = {EI, 0x8B, 0xFE}) {
  TestCpu t;
  t.load(0x1000, code);
  for (int s = 0; s < 24; ++s) {
    t.set_word(interrupt_vector(s), uint16_t(handler_base + 0x10 * s));
    t.program[handler_base + 0x10 * s] = IRET;
  }
  return t;
}

void enable(Cpu& cpu, int source, int level) {
  uint16_t high = uint16_t(reg_irq0enh + 3 * (source / 8)), low = uint16_t(high + 1);
  uint8_t bit = uint8_t(1 << (source % 8));
  write_register(cpu, high, uint8_t((read_register(cpu, high) & ~bit) | (level & 2 ? bit : 0)));
  write_register(cpu, low, uint8_t((read_register(cpu, low) & ~bit) | (level & 1 ? bit : 0)));
}

// The handlers entered, in order, over `steps` steps.
std::vector<int> handlers_entered(TestCpu& t, int steps) {
  std::vector<int> entered;
  for (int i = 0; i < steps; ++i) {
    step(t.cpu);
    uint16_t pc = t.cpu.pc;
    if (pc >= handler_base && (pc - handler_base) % 0x10 == 0) entered.push_back((pc - handler_base) / 0x10);
  }
  return entered;
}

TEST(CpuInterrupts, VectorsOfThisPart) {
  struct { int source; uint16_t vector; } table[] = {
      {7, 0x0008},  {6, 0x000A},  {5, 0x000C},  {4, 0x000E},  {3, 0x0010},  {0, 0x0016},
      {15, 0x0018}, {8, 0x0026},  {23, 0x0028}, {20, 0x002E}, {19, 0x0030}, {16, 0x0036},
  };
  for (auto [source, vector] : table) EXPECT_EQ(interrupt_vector(source), vector) << source;
}

TEST(CpuInterrupts, HigherLevelFirstThenTheFixedOrder) {
  TestCpu t = idle_program();
  enable(t.cpu, 5, 1);   // Timer 0, level 1
  enable(t.cpu, 7, 2);   // Timer 2, level 2
  enable(t.cpu, 15, 3);  // Port A7, level 3
  enable(t.cpu, 4, 3);   // UART 0 receiver, level 3, before Port A7 in the order
  step(t.cpu);           // EI
  for (int s : {5, 7, 15, 4}) raise_interrupt(t.cpu, s);
  EXPECT_EQ(handlers_entered(t, 20), (std::vector<int>{4, 15, 7, 5}));
  for (int n = 0; n < 3; ++n) EXPECT_EQ(t.cpu.regs[reg_irq0 + 3 * n], 0) << "IRQ" << n;
}

TEST(CpuInterrupts, EntryPushesPcAndFlagsAndIretRestoresThem) {
  TestCpu t = idle_program({EI, NOP, NOP});
  enable(t.cpu, 6, 2);
  step(t.cpu);  // EI
  raise_interrupt(t.cpu, 6);
  t.cpu.regs[reg_flags] = testing::C | testing::S;
  StepResult entry = step(t.cpu);
  EXPECT_EQ(entry.event, StepEvent::none);
  EXPECT_GT(entry.cycles, 0);
  EXPECT_EQ(t.cpu.pc, handler_base + 0x60);
  EXPECT_EQ(t.sp(), 0x0DFD);
  EXPECT_EQ(t.cpu.regs[0xDFD], testing::C | testing::S);  // FLAGS
  EXPECT_EQ(t.cpu.regs[0xDFE], 0x10);                      // PC high
  EXPECT_EQ(t.cpu.regs[0xDFF], 0x01);                      // PC low: the NOP not yet run
  EXPECT_EQ(t.cpu.regs[reg_irq0], 0);                      // request taken
  EXPECT_EQ(t.cpu.regs[reg_irqctl], 0);                    // IRQE off in the handler
  t.cpu.regs[reg_flags] = 0;
  step(t.cpu);  // IRET
  EXPECT_EQ(t.cpu.pc, 0x1001);
  EXPECT_EQ(t.sp(), 0x0E00);
  EXPECT_EQ(t.cpu.regs[reg_flags], testing::C | testing::S);
  EXPECT_EQ(t.cpu.regs[reg_irqctl], irqctl_irqe);
}

TEST(CpuInterrupts, RequestsWaitForTheirEnableAndForIrqe) {
  TestCpu t = idle_program({NOP, NOP, EI, NOP, DI, NOP});
  raise_interrupt(t.cpu, 3);  // enable pair 00: never taken
  EXPECT_TRUE(handlers_entered(t, 2).empty());
  enable(t.cpu, 3, 1);        // enabled, but IRQE is still off
  EXPECT_TRUE(handlers_entered(t, 1).empty());
  EXPECT_EQ(t.cpu.pc, 0x1003);
  EXPECT_EQ(handlers_entered(t, 1), (std::vector<int>{3}));  // after EI
  // A 0 written to the request bit withdraws it; a 1 raises one from software.
  raise_interrupt(t.cpu, 2);
  write_register(t.cpu, reg_irq0, 0x00);
  enable(t.cpu, 2, 1);
  EXPECT_TRUE(handlers_entered(t, 1).empty());  // the IRET
  write_register(t.cpu, reg_irq0, 0x04);
  EXPECT_EQ(handlers_entered(t, 1), (std::vector<int>{2}));
}

TEST(CpuInterrupts, AtmHoldsInterruptsOffForThreeInstructions) {
  TestCpu t = idle_program({EI, ATM, NOP, NOP, NOP, NOP});
  enable(t.cpu, 7, 3);
  step(t.cpu);  // EI
  step(t.cpu);  // ATM
  raise_interrupt(t.cpu, 7);
  for (uint16_t pc : {0x1003, 0x1004, 0x1005}) {
    step(t.cpu);
    EXPECT_EQ(t.cpu.pc, pc) << "inside ATM's three instructions";
  }
  step(t.cpu);
  EXPECT_EQ(t.cpu.pc, handler_base + 0x70);
}

TEST(CpuInterrupts, InterruptWakesHalt) {
  TestCpu t = idle_program({EI, HALT, NOP});
  enable(t.cpu, 0, 2);
  step(t.cpu);
  StepResult halted = step(t.cpu);
  EXPECT_EQ(halted.event, StepEvent::halt);
  EXPECT_EQ(t.cpu.state, RunState::halted);
  StepResult idle = step(t.cpu);
  EXPECT_EQ(idle.event, StepEvent::halt);
  EXPECT_EQ(idle.cycles, 0);  // nothing to wake it: no time passes in step
  raise_interrupt(t.cpu, 0);
  step(t.cpu);
  EXPECT_EQ(t.cpu.state, RunState::running);
  EXPECT_EQ(t.cpu.pc, handler_base);
  step(t.cpu);  // IRET
  EXPECT_EQ(t.cpu.pc, 0x1002);  // the instruction after HALT
}

TEST(CpuInterrupts, WithIrqeOffARequestEndsHaltWithoutEntry) {
  TestCpu t = idle_program({HALT, NOP});
  enable(t.cpu, 0, 2);
  step(t.cpu);
  raise_interrupt(t.cpu, 0);
  step(t.cpu);
  EXPECT_EQ(t.cpu.state, RunState::running);
  EXPECT_EQ(t.cpu.pc, 0x1002);  // the NOP ran; the request stays pending
  EXPECT_EQ(t.cpu.regs[reg_irq0], 0x01);
}

TEST(CpuInterrupts, StopIsNotEndedByAnInterrupt) {
  TestCpu t = idle_program({EI, 0x6F, NOP});
  enable(t.cpu, 0, 2);
  step(t.cpu);
  EXPECT_EQ(step(t.cpu).event, StepEvent::stop);
  raise_interrupt(t.cpu, 0);
  StepResult r = step(t.cpu);
  EXPECT_EQ(r.event, StepEvent::stop);
  EXPECT_EQ(t.cpu.pc, 0x1002);
  reset(t.cpu);
  EXPECT_EQ(t.cpu.state, RunState::running);
  EXPECT_EQ(t.cpu.pc, 0x1000);
}

}  // namespace
}  // namespace vboard::ez8
