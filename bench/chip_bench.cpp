// chip_bench: the whole chip (CPU, I/O map, peripherals, run loop) on two
// small loops, in slices of 2 M cycles as vboard runs them at full speed:
//   Busy      ADD, XOR, INC, DJNZ on working registers
//   Polling   the same loop with the XOR replaced by a read of UART0's
//             status register (LDX from F41h), as a program waiting for a
//             byte does
//   PortWrite the loop of a program that drives pins: LDX %FD3,R3 (PAOUT),
//             INC R3, JR, every write changing pins
// each also .../Board: with a board of ten parts on the pins (buttons,
// switches, pots, LEDs, some on port A), as vboard runs it, its check of
// contested pins after every slice included.
// The programs are assembled by mavek's steps in this process. Run by hand;
// the figures are reported, never asserted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/assembler/assembly_fixture.h"
#include "vboard/board/board.h"
#include "vboard/chip.h"
#include "vboard/ocd_chip.h"

namespace {

std::vector<std::string> loop_source(const std::string& middle) {
  return {
      "        ORG     %1000",
      ":START  SRP     #%10",
      "        LD      R6,#0",
      ":LOOP   ADD     R1,R2",
      middle,
      "        INC     R5",
      "        DJNZ    R6,:LOOP",
      "        JR      :LOOP",
  };
}

void load(vboard::Chip& chip, const std::vector<std::string>& source) {
  mavek::Assembly a = mavek::testing::assemble(source);
  for (const mavek::Statement& s : a.lines) {
    if (s.error_code != 0) std::fprintf(stderr, "chip_bench: error %d in %s\n", s.error_code, s.source_text.c_str());
    for (size_t i = 0; i < s.length; ++i) chip.flash[uint16_t(s.address + i)] = s.code[i];
  }
  chip.flash[2] = 0x10;
  chip.flash[3] = 0x00;
  vboard::reset_chip(chip, vboard::ResetCause::power_on);
}

constexpr uint64_t slice = 2'000'000;

// Clocks per instruction of the loop, counted on a bare CPU over the same
// program (its register reads take no time of their own).
double clocks_per_instruction(const vboard::Chip& chip) {
  std::vector<uint8_t> flash(chip.flash.begin(), chip.flash.end());
  vboard::ez8::Cpu cpu;
  cpu.program = flash.data();
  vboard::ez8::reset(cpu);
  constexpr int steps = 100'000;
  for (int i = 0; i < steps; ++i) vboard::ez8::step(cpu);
  return double(cpu.cycles) / steps;
}

constexpr const char* ten_parts =
    "led L0 PA0\nled L1 PA1\nled L2 PA6\nled L3 PG0\nbutton B1 PD2 key 1\nbutton B2 PA7 key 2\n"
    "switch S1 PE0 key 3\nswitch S2 PA2 key 4\npot K PB0 keys -+\nvoltage V PB1 1.2\n";

void run_source(benchmark::State& state, const std::vector<std::string>& source, bool with_board) {
  vboard::Chip chip = vboard::make_chip({});
  load(chip, source);
  vboard::board::Board board;
  if (with_board) {
    std::string reason = vboard::board::parse_board(ten_parts, "bench", board.spec);
    if (!reason.empty()) std::fprintf(stderr, "chip_bench: %s\n", reason.c_str());
    vboard::board::attach_board(board, chip);
  }
  double cpi = clocks_per_instruction(chip);
  uint64_t start = chip.cpu.cycles;
  for (auto _ : state) {
    vboard::advance_chip(chip, chip.cpu.cycles + slice);
    if (with_board) vboard::board::check_contention(board, chip);
  }
  double cycles = double(chip.cpu.cycles - start);
  state.counters["cycles/s"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
  state.counters["instr/s"] = benchmark::Counter(cycles / cpi, benchmark::Counter::kIsRate);
}

void run_loop(benchmark::State& state, const std::string& middle, bool with_board) {
  run_source(state, loop_source(middle), with_board);
}

// Port A's pins all outputs, then PAOUT counts.
const std::vector<std::string> port_writes = {
    "        ORG     %1000",
    ":START  LDX     %FD0,#1",
    "        LDX     %FD1,#0",
    "        LDX     %FD0,#0",
    ":LOOP   LDX     %FD3,R3",
    "        INC     R3",
    "        JR      :LOOP",
};

void Busy(benchmark::State& state) { run_loop(state, "        XOR     R3,R4", false); }
void Polling(benchmark::State& state) { run_loop(state, "        LDX     R3,%F41", false); }
void PortWrite(benchmark::State& state) { run_source(state, port_writes, false); }
void BusyBoard(benchmark::State& state) { run_loop(state, "        XOR     R3,R4", true); }
void PollingBoard(benchmark::State& state) { run_loop(state, "        LDX     R3,%F41", true); }
void PortWriteBoard(benchmark::State& state) { run_source(state, port_writes, true); }
BENCHMARK(Busy)->Unit(benchmark::kMillisecond);
BENCHMARK(Polling)->Unit(benchmark::kMillisecond);
BENCHMARK(PortWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BusyBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(PollingBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(PortWriteBoard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
