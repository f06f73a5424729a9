// The board's CPU against the reference model of tests/vboard/reference_cpu,
// one random instruction at a time from random state. A table-driven sweep:
// every opcode of both maps (255 in the first, the 1Fh prefix aside, and
// all 256 cells of the second, its empty ones included) in each of four
// operand forms (mixed, plain registers, Exh working-register escapes, EEx
// 12-bit escapes), 16 rounds: each opcode is run 64 times, 16 in each form,
// 32704 cases. Every opcode is one addressing mode of the eZ8, so each mode
// of each instruction is visited. Visits are counted from the bytes each
// case runs, and the count is checked. A fixed seed, so a failure repeats;
// the fuzz stage draws many more from the same set (fuzz/).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/vboard/reference_cpu/differential.h"
#include "tests/vboard/reference_cpu/sweep.h"

namespace ez8_reference {
namespace {

constexpr int rounds = 16;
constexpr int case_count = rounds * opcode_count * operand_form_count;

TEST(CpuDifferential, AgreesWithTheReferenceModelOnEveryOpcodeInEveryOperandForm) {
  std::mt19937_64 rng(0x5EED2024);
  std::vector<uint8_t> program = random_program(rng);
  Visits visits;
  int failures = 0;
  for (int k = 0; k < case_count; ++k) {
    Case c = sweep_case(rng, k);
    visits.add(c);
    std::string d = disagreement(c, program);
    if (!d.empty() && ++failures <= 12) ADD_FAILURE() << d;
  }
  EXPECT_EQ(failures, 0) << "of " << case_count << " cases";
  EXPECT_EQ(visits.fewest(), rounds) << visits.summary();
  RecordProperty("visits", visits.summary());
  std::printf("%s\n", visits.summary().c_str());
}

}  // namespace
}  // namespace ez8_reference
