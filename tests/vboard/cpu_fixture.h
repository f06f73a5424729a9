// A CPU with 64 KB of program memory of its own, for the CPU tests: code is
// placed at an address and run step by step.
#pragma once

#include <cstdint>
#include <vector>

#include "vboard/cpu/cpu.h"

namespace vboard::ez8::testing {

inline constexpr uint8_t C = flag_c, Z = flag_z, S = flag_s, V = flag_v, D = flag_d, H = flag_h;

struct TestCpu {
  std::vector<uint8_t> program = std::vector<uint8_t>(65536, 0xFF);
  Cpu cpu;

  TestCpu() {
    cpu.program = program.data();
    set_word(vector_reset, 0x1000);
    reset(cpu);
    set_sp(0x0E00);
  }
  void set_word(uint16_t address, uint16_t value) {
    program[address] = uint8_t(value >> 8);
    program[uint16_t(address + 1)] = uint8_t(value);
  }
  void load(uint16_t address, const std::vector<uint8_t>& code) {
    for (size_t i = 0; i < code.size(); ++i) program[uint16_t(address + i)] = code[i];
  }
  void set_sp(uint16_t sp) {
    cpu.regs[reg_sph] = uint8_t(sp >> 8);
    cpu.regs[reg_spl] = uint8_t(sp);
  }
  uint16_t sp() const { return uint16_t(cpu.regs[reg_sph] << 8 | cpu.regs[reg_spl]); }
  // Steps until PC reaches `stop` or `limit` steps have run; false on the limit.
  bool run_to(uint16_t stop, int limit = 100000) {
    for (int i = 0; i < limit; ++i) {
      if (cpu.pc == stop) return true;
      step(cpu);
    }
    return cpu.pc == stop;
  }
};

}  // namespace vboard::ez8::testing
