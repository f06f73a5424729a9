// gdb's format letters: reading "/4x", and values, strings and
// instructions shown in them.
#include "debugger/formats.h"

#include <algorithm>
#include <cctype>

#include "debugger/disassemble.h"
#include "layer/text.h"

namespace ez8db {
namespace {

constexpr int longest_string = 200;  // x/s stops here without a 00h byte
constexpr int control_registers = 0xF00;

std::string in_base(uint32_t value, int base, int width) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string char_text(uint8_t c) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case 0: return "\\0";
    case '\'': return "\\'";
    case '"': return "\\\"";
    case '\\': return "\\\\";
  }
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  return "\\" + in_base(c, 8, 3);
}

}  // namespace

bool take_format(std::string_view& args, std::string_view letters, Format& format, std::string& why) {
  if (!args.starts_with('/')) return true;
  size_t end = args.find_first_of(" \t");
  std::string_view spec = args.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  args = end == std::string_view::npos ? "" : args.substr(end);
  while (args.starts_with(' ') || args.starts_with('\t')) args.remove_prefix(1);
  size_t digits = 0;
  while (digits < spec.size() && std::isdigit(static_cast<unsigned char>(spec[digits]))) ++digits;
  if (digits) {
    format.count = static_cast<int>(layer::read_integer(spec.substr(0, digits)));
    format.counted = true;
  }
  for (char c : spec.substr(digits)) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == 'b') continue;
    if (letters.find(lower) == std::string_view::npos || format.letter) {
      std::string known;
      for (char l : letters) known += (known.empty() ? "" : " ") + std::string(1, l);
      why = "Format letter \"" + std::string(1, c) + "\" is not known here: the letters are " + known +
            (letters == examine_letters ? " (and b: x shows bytes)." : ".");
      return false;
    }
    format.letter = lower;
  }
  return true;
}

std::string formatted(int32_t value, int bits, char letter) {
  uint32_t mask = bits == 16 ? 0xFFFFu : 0xFFu;
  uint32_t u = static_cast<uint32_t>(value) & mask;
  int32_t signed_value = (u & (1u << (bits - 1))) ? static_cast<int32_t>(u) - static_cast<int32_t>(mask + 1)
                                                  : static_cast<int32_t>(u);
  switch (letter) {
    case 'x': return "%" + in_base(u, 16, bits / 4);
    case 'd': return std::to_string(signed_value);
    case 'u': return std::to_string(u);
    case 'o': return "0" + in_base(u, 8, 1);
    case 't': return in_base(u, 2, bits);
    case 'c': return std::to_string(u & 0xFF) + " '" + char_text(static_cast<uint8_t>(u)) + "'";
  }
  return "%" + in_base(u, 16, bits / 4) + " (" + std::to_string(u) + ")";
}

std::string byte_row(const std::vector<uint8_t>& bytes, size_t first, size_t end, char letter) {
  std::string row;
  for (size_t i = first; i < end && i < bytes.size(); ++i) {
    std::string one = letter == 'c' ? "'" + char_text(bytes[i]) + "'"
                      : letter && letter != 'x' ? formatted(bytes[i], 8, letter)
                                                : layer::hex2_text(bytes[i]);
    row += " " + one;
  }
  return row;
}

uint32_t examine_strings(Session& s, char memory, uint16_t address, int count) {
  uint32_t at = address;
  for (int n = 0; n < count; ++n) {
    std::vector<uint8_t> bytes;
    if (memory == 'p') bytes = program_bytes(s, static_cast<uint16_t>(at), longest_string + 1);
    if (memory == 'd') bytes = read_data(s.chip, static_cast<uint16_t>(at), longest_string + 1);
    if (memory == 'r') {
      // A string in RAM stops short of the control registers: reading one may act (a UART's data).
      uint16_t from = static_cast<uint16_t>(at & 0xFFF);
      int room = from < control_registers ? std::min(longest_string + 1, control_registers - from) : longest_string + 1;
      bytes = read_registers(s.chip, from, static_cast<uint16_t>(room));
    }
    if (report_fault(s)) return at;
    std::string text;
    size_t length = 0;
    while (length < bytes.size() && length < longest_string && bytes[length] != 0) text += char_text(bytes[length++]);
    std::string where = memory == 'r' ? "%" + layer::hex4_text(at & 0xFFF).substr(1)
                                      : "%" + layer::hex4_text(at & 0xFFFF) + (memory == 'p' ? " pm" : " data");
    bool ended = length < bytes.size() && bytes[length] == 0;
    s.say(where + ": \"" + text + "\"" + (ended ? "" : "... (no 00h byte in " + std::to_string(length) + ")"));
    at += static_cast<uint32_t>(length + 1);
  }
  return at;
}

uint32_t examine_instructions(Session& s, uint16_t address, int count) {
  uint16_t pc = read_pc(s.chip);
  uint32_t at = address;
  for (int n = 0; n < count && at <= 0xFFFF; ++n) {
    std::vector<uint8_t> bytes = program_bytes(s, static_cast<uint16_t>(at), 5);
    if (report_fault(s)) return at;
    Instruction ins = disassemble(bytes, static_cast<uint16_t>(at), [&s](uint16_t a) { return code_label(s, a); });
    std::string label = label_offset(s.listing, static_cast<uint16_t>(at));
    s.say((at == pc ? "=> %" : "   %") + layer::hex4_text(at) + (label.empty() ? "" : " " + label) + ":\t" + ins.text);
    at += static_cast<uint32_t>(ins.length);
  }
  return at;
}

}  // namespace ez8db
