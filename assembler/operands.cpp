// Operand kinds (phase 3) and operand values. Both look only at how the text
// begins, testing a fixed list of prefixes in order; the first that fits
// decides. A label used as an operand is written with its ":" and so never
// looks like a register.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "assembler/dump.h"
#include "assembler/steps.h"
#include "layer/text.h"

namespace mavek {
namespace {

struct Prefix {
  size_t length;
  uint8_t kind;
};
// The eZ8 condition codes by name, with every alias of the eZ8 CPU user
// manual's condition code table ("Condition Codes"): /UGE is /NC there.
constexpr std::array<std::pair<std::string_view, int32_t>, 20> conditions = {{
    {"/F", 0},   {"/LT", 1},  {"/LE", 2},   {"/ULE", 3}, {"/OV", 4},  {"/MI", 5},  {"/Z", 6},
    {"/EQ", 6},  {"/C", 7},   {"/ULT", 7},  {"/T", 8},   {"/GE", 9},  {"/GT", 10}, {"/UGT", 11},
    {"/NOV", 12}, {"/PL", 13}, {"/NZ", 14}, {"/NE", 14}, {"/NC", 15}, {"/UGE", 15},
}};

// The prefixes are tested in the order RR, @RR, R, @R, @ER, @, #, /. Only
// prefixes that start alike can both fit, and among those the longer comes
// first, so the first character and the next two decide.
std::optional<Prefix> matching_prefix(std::string_view t) {
  auto has = [t](size_t i, char c) { return t.size() > i && t[i] == c; };
  switch (t.empty() ? '\0' : t[0]) {
    case 'R':
      return has(1, 'R') ? Prefix{2, kind::register_pair} : Prefix{1, kind::working_register};
    case '@':
      if (has(1, 'R')) {
        return has(2, 'R') ? Prefix{3, kind::indirect_register_pair}
                           : Prefix{2, kind::indirect_working_register};
      }
      if (has(1, 'E') && has(2, 'R')) return Prefix{3, kind::indirect_extended};
      return Prefix{1, kind::indirect_register};
    case '#': return Prefix{1, kind::immediate};
    case '/': return Prefix{1, kind::condition};
    default: return std::nullopt;
  }
}

}  // namespace

uint8_t operand_kind(std::string_view text) {
  if (text.empty()) return kind::none;
  std::optional<Prefix> p = matching_prefix(text);
  return p ? p->kind : kind::address;
}

int32_t operand_value(std::string_view text) {
  if (text.empty()) return 0;
  std::optional<Prefix> p = matching_prefix(text);
  if (p && p->kind != kind::condition) return number_text_value(text.substr(p->length));
  if (p) {  // every condition name begins with "/"
    for (const auto& [name, value] : conditions) {
      if (text == name) return value;
    }
  }
  // Any other text, a "/" that names no condition included, is a number.
  return number_text_value(text);
}

std::string_view condition_name(int32_t code) {
  for (const auto& [name, value] : conditions) {
    if (value == code) return name;
  }
  return "";
}

int32_t number_text_value(std::string_view text) {
  if (text.starts_with('%')) return static_cast<int32_t>(layer::read_unsigned(text.substr(1), 16));
  return static_cast<int32_t>(layer::read_integer(text));
}

void phase3_operand_kinds(Assembly& a) {
  for (Statement& s : a.lines) {
    for (size_t k = 0; k < 3; ++k) s.operand_kind[k] = operand_kind(s.operand[k]);
  }
  dump_statements(a, title::phase3, [](const Statement& s) {
    return in_brackets({std::to_string(s.operand_kind[0]), std::to_string(s.operand_kind[1]),
                        std::to_string(s.operand_kind[2])});
  });
}

}  // namespace mavek
