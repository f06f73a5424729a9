// Low latency on a USB adapter: asked for on open, put back on close, and
// nothing else of the driver's settings touched. The driver is played here.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "layer/posix/low_latency.h"

namespace {

using namespace layer::posix;

// The driver of one port: its settings, whether it knows them at all, and
// whether it lets them be written.
struct FakeDriver {
  serial_struct info{};
  bool knows = true;
  bool takes = true;
  int writes = 0;
};
FakeDriver driver;

int fake_get(int, serial_struct* info) {
  if (!driver.knows) return -1;  // ENOTTY, as a pseudo-terminal answers
  *info = driver.info;
  return 0;
}
int fake_set(int, const serial_struct* info) {
  if (!driver.takes) return -1;
  ++driver.writes;
  driver.info = *info;
  return 0;
}
const SerialInfoIo fake = {fake_get, fake_set};

serial_struct adapter_settings(int flags) {
  serial_struct info{};
  info.type = PORT_16550A;
  info.line = 2;
  info.baud_base = 3000000;
  info.close_delay = 50;
  info.flags = flags;
  return info;
}

bool same_but_flags(const serial_struct& a, const serial_struct& b) {
  return a.type == b.type && a.line == b.line && a.baud_base == b.baud_base &&
         a.close_delay == b.close_delay;
}

TEST(LowLatency, IsAskedOnOpenAndPutBackOnClose) {
  constexpr int other_flags = ASYNC_SKIP_TEST | ASYNC_SPD_HI;
  driver = FakeDriver{adapter_settings(other_flags)};
  ask_low_latency(7, fake);
  EXPECT_EQ(driver.info.flags, other_flags | ASYNC_LOW_LATENCY);
  EXPECT_TRUE(same_but_flags(driver.info, adapter_settings(0)));
  put_back_latency(7, fake);
  EXPECT_EQ(driver.info.flags, other_flags);
  EXPECT_TRUE(same_but_flags(driver.info, adapter_settings(0)));
  EXPECT_EQ(driver.writes, 2);
  put_back_latency(7, fake);  // closed twice: put back once
  EXPECT_EQ(driver.writes, 2);
}

TEST(LowLatency, WhatItDidNotChangeItLeavesAlone) {
  struct Case {
    const char* name;
    FakeDriver driver;
  };
  const Case cases[] = {
      {"a pseudo-terminal: no serial settings", {adapter_settings(0), false, true}},
      {"a driver that refuses the flag", {adapter_settings(0), true, false}},
      {"already set by the user", {adapter_settings(ASYNC_LOW_LATENCY), true, true}},
  };
  for (const Case& c : cases) {
    driver = c.driver;
    ask_low_latency(7, fake);
    put_back_latency(7, fake);
    EXPECT_EQ(driver.writes, 0) << c.name;
    EXPECT_EQ(driver.info.flags, c.driver.info.flags) << c.name;
  }
}

}  // namespace
