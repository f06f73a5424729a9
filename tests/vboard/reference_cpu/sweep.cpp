// The sweep over both opcode maps and the count of visits.
#include "tests/vboard/reference_cpu/sweep.h"

#include <algorithm>
#include <cstdio>

namespace ez8_reference {

Opcode opcode_at(int index) {
  if (index < 255) return {false, uint8_t(index < 0x1F ? index : index + 1)};
  return {true, uint8_t(index - 255)};
}

std::string opcode_name(int index) {
  Opcode op = opcode_at(index);
  char text[8];
  std::snprintf(text, sizeof text, op.second_page ? "1F %02X" : "%02X", op.byte);
  return text;
}

Case sweep_case(std::mt19937_64& rng, int k) {
  Opcode op = opcode_at(k % opcode_count);
  auto form = OperandForm((k / opcode_count) % operand_form_count);
  return random_case(rng, op.byte, op.second_page, form);
}

Case drawn_case(std::mt19937_64& rng) {
  Opcode op = opcode_at(int(rng() % opcode_count));
  auto form = OperandForm(rng() % operand_form_count);
  return random_case(rng, op.byte, op.second_page, form);
}

void Visits::add(const Case& c) {
  // A 1Fh in the first byte makes the next the second map's opcode, whoever
  // put it there; a 1Fh after it is that map's own (empty) cell 1F.
  int index = c.code[0] == 0x1F ? 255 + c.code[1] : c.code[0] - (c.code[0] > 0x1F ? 1 : 0);
  ++count[size_t(index)][size_t(c.form)];
}

int Visits::fewest() const {
  const auto& forms = count[size_t(fewest_opcode())];
  return *std::min_element(forms.begin(), forms.end());
}

int Visits::fewest_opcode() const {
  int at = 0, least = count[0][0];
  for (int i = 0; i < opcode_count; ++i) {
    for (int n : count[size_t(i)]) {
      if (n < least) least = n, at = i;
    }
  }
  return at;
}

std::string Visits::summary() const {
  int most = 0;
  long total = 0;
  for (const auto& forms : count) {
    for (int n : forms) most = std::max(most, n), total += n;
  }
  return std::to_string(opcode_count) + " opcodes x " + std::to_string(operand_form_count) +
         " operand forms: each visited " + std::to_string(fewest()) + " to " + std::to_string(most) +
         " times (fewest: " + opcode_name(fewest_opcode()) + "), " + std::to_string(total) + " cases";
}

}  // namespace ez8_reference
