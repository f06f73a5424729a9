// The board's CPU against the reference model (tests/vboard/reference_cpu)
// on many more random instructions than the suite runs: each input seeds 8
// cases drawn from every opcode of both maps in every operand form, its
// first bytes (when there are any) giving the first case's instruction.
// Any disagreement is printed and stops the run. At the end the visits per
// opcode are printed, counted from the bytes each case ran.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/vboard/reference_cpu/differential.h"
#include "tests/vboard/reference_cpu/sweep.h"

namespace {

constexpr int cases_per_input = 8;

// Printed when the fuzzer ends its runs (it leaves through exit()).
struct VisitReport {
  ez8_reference::Visits visits;
  ~VisitReport() { std::fprintf(stderr, "cpu differential visits: %s\n", visits.summary().c_str()); }
};
VisitReport report;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t seed = 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 0x100000001B3u;
  std::mt19937_64 rng(seed);
  static std::vector<uint8_t> program;
  if (program.empty()) program = ez8_reference::random_program(rng);
  for (int k = 0; k < cases_per_input; ++k) {
    ez8_reference::Case c = ez8_reference::drawn_case(rng);
    if (k == 0) {  // the input's own bytes as the instruction
      for (size_t i = 0; i < c.code.size() && i < size; ++i) c.code[i] = data[i];
    }
    report.visits.add(c);
    std::string d = ez8_reference::disagreement(c, program);
    if (!d.empty()) {
      std::fprintf(stderr, "cpu differential: %s\n", d.c_str());
      std::abort();
    }
  }
  return 0;
}
