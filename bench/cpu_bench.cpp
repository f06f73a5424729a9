// cpu_bench: emulated clock cycles per second of the eZ8 CPU model on a
// mixed program, a CRC-16 over 64 bytes of the register file and a bubble
// sort of them, refilled each round. The program is assembled by mavek's
// steps in this process. Run by hand; the figures are reported, never asserted.
//
//   cpu_bench                         run() in slices, as the board runs
//   cpu_bench --benchmark_filter=Step one step() call per instruction
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "tests/assembler/assembly_fixture.h"
#include "vboard/cpu/cpu.h"

namespace {

const std::vector<std::string> program_source = {
    "        ORG     %1000",
    ":START  SRP     #%10            ' working registers at 010-01F hex",
    "        LD      R9,#%5A         ' seed of the fill",
    ":MAIN   LD      R6,#%40         ' fill 040-07F hex: x = 5x + 35 hex",
    "        LD      R7,#64",
    ":FILL   LD      %E1,%E9",
    "        ADD     R9,R9",
    "        ADD     R9,R9",
    "        ADD     R9,R1",
    "        ADD     %E9,#%35",
    "        LD      @R6,R9",
    "        INC     R6",
    "        DJNZ    R7,:FILL",
    "        LD      R4,#%FF         ' CRC-16 (1021 hex) into RR4",
    "        LD      R5,#%FF",
    "        LD      R6,#%40",
    "        LD      R7,#64",
    ":BYTE   LD      R0,@R6",
    "        XOR     R4,R0",
    "        LD      R8,#8",
    ":BIT    RCF",
    "        RLC     %E5",
    "        RLC     %E4",
    "        JR      /NC,:NOXOR",
    "        XOR     %E4,#%10",
    "        XOR     %E5,#%21",
    ":NOXOR  DJNZ    R8,:BIT",
    "        INC     R6",
    "        DJNZ    R7,:BYTE",
    "        LD      R7,#63          ' bubble sort, 63 passes",
    ":PASS   LD      R6,#%40",
    "        LD      %E8,%E7",
    ":CMP    LD      R0,@R6",
    "        INC     R6",
    "        LD      R1,@R6",
    "        CP      R1,R0",
    "        JR      /NC,:NOSWAP",
    "        LD      @R6,R0",
    "        DEC     %E6",
    "        LD      @R6,R1",
    "        INC     R6",
    ":NOSWAP DJNZ    R8,:CMP",
    "        DJNZ    R7,:PASS",
    "        JP      :MAIN",
};

struct Board {
  std::vector<uint8_t> flash = std::vector<uint8_t>(65536, 0xFF);
  vboard::ez8::Cpu cpu;
};

Board& board() {
  static Board b = [] {
    Board made;
    mavek::Assembly a = mavek::testing::assemble(program_source);
    for (const mavek::Statement& s : a.lines) {
      if (s.error_code != 0) std::fprintf(stderr, "cpu_bench: error %d in %s\n", s.error_code, s.source_text.c_str());
      for (size_t i = 0; i < s.length; ++i) made.flash[uint16_t(s.address + i)] = s.code[i];
    }
    made.flash[2] = 0x10;
    made.flash[3] = 0x00;
    return made;
  }();
  b.cpu.program = b.flash.data();
  vboard::ez8::reset(b.cpu);
  return b;
}

void report(benchmark::State& state, uint64_t cycles, uint64_t instructions) {
  state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
  if (instructions > 0) {
    state.counters["instr/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
    state.counters["cycles/instr"] = double(cycles) / double(instructions);
  }
}

void Run(benchmark::State& state) {
  Board& b = board();
  uint64_t start = b.cpu.cycles;
  for (auto _ : state) vboard::ez8::run(b.cpu, b.cpu.cycles + 1'000'000);
  report(state, b.cpu.cycles - start, 0);
}
BENCHMARK(Run)->Unit(benchmark::kMillisecond);

void Step(benchmark::State& state) {
  Board& b = board();
  uint64_t start = b.cpu.cycles, steps = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100'000; ++i) vboard::ez8::step(b.cpu);
    steps += 100'000;
  }
  report(state, b.cpu.cycles - start, steps);
}
BENCHMARK(Step)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
