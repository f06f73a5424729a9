// The steps of a scenario as read (scenario.h reads them, expectations.h
// checks the `expect` kinds, scenario_run.h runs them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vboard::board {

enum class StepKind { at, after, press, release, toggle, set, send, wait, expect };

struct Step {
  StepKind kind = StepKind::at;
  int line = 0;
  double seconds = 0;       // at, after; wait's within (< 0: none)
  std::string time_text;    // the time as written, for messages
  std::string name;         // the part (press ... set, expect led)
  std::string text;         // send, wait, expect uart
  double volts = 0;         // set
  int expect = -1;          // expect: the row of expect_kinds
  int port = 0, bit = 0;    // expect pin
  bool value = false;       // expect pin 1, expect led on
  uint32_t address = 0;     // expect eeprom
  std::vector<uint8_t> bytes;  // expect eeprom
};

struct Scenario {
  std::string file;
  std::vector<Step> steps;
};

}  // namespace vboard::board
