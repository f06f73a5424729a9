#include "vboard/board/expectations.h"

#include <cstdio>

namespace vboard::board {
namespace {

std::string read_pin_level(const std::vector<Word>& w, const BoardFile&, Step& step) {
  if (w.size() != 2 || !read_pin(w[0].text, step.port, step.bit) || (w[1].text != "0" && w[1].text != "1"))
    return "expect pin takes a pin and 0 or 1 (expect pin PD2 0)";
  step.value = w[1].text == "1";
  return "";
}
std::string pin_found(const Step& step, Stage& stage) {
  bool level = periph::pin_level(stage.chip.periph->p.gpio, step.port, step.bit);
  return level == step.value ? "" : level ? "1" : "0";
}
std::string pin_wanted(const Step& step) { return "pin " + pin_name(step.port, step.bit) + (step.value ? " 1" : " 0"); }

std::string read_led(const std::vector<Word>& w, const BoardFile& board, Step& step) {
  if (w.size() != 2 || (w[1].text != "on" && w[1].text != "off"))
    return "expect led takes a LED's name and on or off (expect led LED1 on)";
  const Part* part = named_part(board, w[0].text);
  if (!part || part->kind != PartKind::led) return "the board has no LED named " + w[0].text;
  step.name = part->name;
  step.value = w[1].text == "on";
  return "";
}
std::string led_found(const Step& step, Stage& stage) {
  bool lit = led_lit(stage.chip, *find_part(stage.board, step.name));
  return lit == step.value ? "" : lit ? "on" : "off";
}
std::string led_wanted(const Step& step) { return "led " + step.name + (step.value ? " on" : " off"); }

std::string read_uart(const std::vector<Word>& w, const BoardFile&, Step& step) {
  if (w.size() != 1 || !w[0].quoted) return "expect uart takes a quoted text (expect uart \"COUNT 1\")";
  step.text = w[0].text;
  return "";
}
std::string uart_found(const Step& step, Stage& stage) {
  return stage.uart.find(step.text) != std::string::npos ? "" : quote(stage.uart);
}
std::string uart_wanted(const Step& step) { return "uart " + quote(step.text); }

constexpr ExpectRow rows[] = {
    {"pin", read_pin_level, pin_found, pin_wanted},
    {"led", read_led, led_found, led_wanted},
    {"uart", read_uart, uart_found, uart_wanted},
    {"eeprom", read_expect_eeprom, eeprom_found, eeprom_wanted},
    {"lcd", read_expect_lcd, lcd_found, lcd_wanted},
    {"digits", read_expect_digits, digits_found, digits_wanted},
};

}  // namespace

std::span<const ExpectRow> expect_kinds() { return rows; }

std::string check_expectation(const Step& step, Stage& stage) {
  const ExpectRow& row = rows[step.expect];
  std::string found = row.found(step, stage);
  if (found.empty()) return "";
  return "expected " + row.wanted(step) + ", got " + found;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\' || c == '"') out += std::string("\\") + char(c);
    else if (c < ' ' || c > '~') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else out += char(c);
  }
  return out + "\"";
}

}  // namespace vboard::board
