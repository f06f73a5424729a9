#include "vboard/board/words.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "vboard/periph/gpio.h"

namespace vboard::board {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A quoted word from just after its opening quote; at: where it ended.
std::string quoted(std::string_view line, size_t& at, std::string& text) {
  while (at < line.size() && line[at] != '"') {
    char c = line[at++];
    if (c != '\\') {
      text += c;
      continue;
    }
    if (at >= line.size()) break;
    char e = line[at++];
    if (e == 'r') text += '\r';
    else if (e == 'n') text += '\n';
    else if (e == '\\' || e == '"') text += e;
    else if (e == 'x' && at + 1 < line.size() && hex_digit(line[at]) >= 0 && hex_digit(line[at + 1]) >= 0) {
      text += char(hex_digit(line[at]) * 16 + hex_digit(line[at + 1]));
      at += 2;
    } else {
      return std::string("unknown escape \\") + e + " (\\r \\n \\\\ \\\" \\xHH)";
    }
  }
  if (at >= line.size()) return "the text has no closing \"";
  ++at;
  return "";
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string split_words(std::string_view line, std::vector<Word>& words) {
  words.clear();
  size_t at = 0;
  while (at < line.size()) {
    if (blank(line[at])) {
      ++at;
      continue;
    }
    if (line[at] == '#') break;
    Word w;
    if (line[at] == '"') {
      w.quoted = true;
      ++at;
      if (std::string reason = quoted(line, at, w.text); !reason.empty()) return reason;
    } else {
      while (at < line.size() && !blank(line[at]) && line[at] != '#') w.text += line[at++];
    }
    words.push_back(std::move(w));
  }
  return "";
}

bool read_number(std::string_view text, uint64_t max, uint64_t& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x') {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

// A plain decimal number with an optional fraction ("1.5"); no sign, no
// exponent.
static bool read_decimal(std::string_view text, double& value) {
  if (text.empty() || text.size() > 32) return false;
  size_t digits = 0, dots = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++dots;
    else return false;
  }
  if (digits == 0 || dots > 1) return false;
  value = std::strtod(std::string(text).c_str(), nullptr);
  return std::isfinite(value);
}

bool read_volts(std::string_view text, double& volts) {
  if (!text.empty() && (text.back() == 'V' || text.back() == 'v')) text.remove_suffix(1);
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (!read_decimal(text, volts)) return false;
  if (negative) volts = -volts;
  return true;
}

bool read_time(std::string_view text, double& seconds) {
  static constexpr struct { std::string_view unit; double scale; } units[] = {
      {"us", 1e-6}, {"ms", 1e-3}, {"s", 1}};
  for (const auto& u : units) {
    if (text.size() <= u.unit.size() || text.substr(text.size() - u.unit.size()) != u.unit) continue;
    double value = 0;
    if (!read_decimal(text.substr(0, text.size() - u.unit.size()), value)) return false;
    seconds = value * u.scale;
    return seconds <= 1e6;
  }
  return false;
}

bool read_pin(std::string_view text, int& port, int& bit) {
  if (text.size() != 3 || (text[0] | 0x20) != 'p') return false;
  port = (text[1] | 0x20) - 'a';
  bit = text[2] - '0';
  if (port < 0 || port >= periph::port_count || bit < 0 || bit > 7) return false;
  return (periph::present_pins(port) >> bit) & 1;
}

std::string pin_name(int port, int bit) { return std::string("P") + char('A' + port) + char('0' + bit); }

std::string at_line(const std::string& file, int line, const std::string& reason) {
  return file + ":" + std::to_string(line) + ": " + reason;
}

}  // namespace vboard::board
