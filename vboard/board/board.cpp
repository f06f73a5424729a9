#include "vboard/board/board.h"

#include <algorithm>
#include <cstdio>

#include "vboard/board/words.h"
#include "vboard/periph/adc.h"

namespace vboard::board {
namespace {

periph::Peripherals& models(Chip& chip) { return chip.periph->p; }

// An input part's pin: pressed active-low pulls it to 0, released it
// floats; active-high drives 1 pressed and 0 released (a pull-down).
void drive(Chip& chip, const Part& part) {
  periph::Peripherals& p = models(chip);
  periph::Time t = periph::current_time(p);
  if (part.active_low && !part.on)
    periph::gpio_release_external(p.gpio, part.port, part.bit, t);
  else
    periph::gpio_set_external(p.gpio, part.port, part.bit, !part.active_low && part.on, t);
  p.next_due = 0;  // a timer input or a UART may have an event sooner now
}

void put_volts(Chip& chip, const Part& part) {
  periph::Peripherals& p = models(chip);
  periph::adc_set_input(p.adc, periph::analog_input_at(part.port, part.bit), part.volts, periph::current_time(p));
}

bool is_switch_like(const Part& p) { return p.kind == PartKind::button || p.kind == PartKind::toggle_switch; }
bool is_analog(const Part& p) { return p.kind == PartKind::pot || p.kind == PartKind::voltage; }

std::string volts_text(double v) {
  char text[24];
  std::snprintf(text, sizeof text, "%.2fV", v);
  return text;
}

}  // namespace

// The models stay the board's; the chip's buses point at them.
static void attach_bus_parts(Board& board, Chip& chip) {
  periph::Peripherals& p = models(chip);
  for (const Part& part : board.spec.parts) {
    if (part.kind == PartKind::eeprom24) board.bus.push_back(make_eeprom24(part, p.clock_hz));
    else if (part.kind == PartKind::rtc) board.bus.push_back(make_rtc(part, p.clock_hz));
    else if (part.kind == PartKind::lcd) board.bus.push_back(make_lcd(part, chip));
    else if (part.kind == PartKind::sevenseg) board.bus.push_back(make_sevenseg(part, chip));
    else if (part.kind == PartKind::spi_eeprom) board.bus.push_back(make_spi_eeprom(part, chip));
    else continue;
    if (periph::I2cPart* device = board.bus.back()->on_i2c()) p.i2c.parts.push_back(device);
  }
}

void attach_board(Board& board, Chip& chip) {
  if (!chip.periph) return;
  for (const Part& part : board.spec.parts) {
    if (is_switch_like(part)) drive(chip, part);
    if (is_analog(part)) put_volts(chip, part);
  }
  attach_bus_parts(board, chip);
}

std::string save_board(Board& board) {
  std::string reasons;
  for (auto& model : board.bus)
    if (std::string reason = model->save(); !reason.empty()) reasons += (reasons.empty() ? "" : "\n") + reason;
  return reasons;
}

Part* find_part(Board& board, std::string_view name) {
  return const_cast<Part*>(named_part(board.spec, name));  // the board's own parts
}

const BusPart* bus_model(const Board& board, std::string_view name) {
  for (const auto& model : board.bus)
    if (model->name() == name) return model.get();
  return nullptr;
}

void set_part(Board&, Chip& chip, Part& part, bool on) {
  if (!is_switch_like(part) || part.on == on) return;
  part.on = on;
  drive(chip, part);
}

void set_volts(Board&, Chip& chip, Part& part, double volts) {
  if (!is_analog(part)) return;
  part.volts = volts;
  put_volts(chip, part);
}

// A terminal sends no key-up: a button's key holds it down until the next
// key of any part, which lets it go first.
bool board_key(Board& board, Chip& chip, char key) {
  Part* hit = nullptr;
  for (Part& part : board.spec.parts)
    if (part.keys.find(key) != std::string::npos) hit = &part;
  if (!hit) return false;
  for (Part& part : board.spec.parts)
    if (part.kind == PartKind::button && &part != hit) set_part(board, chip, part, false);
  if (hit->kind == PartKind::button || hit->kind == PartKind::toggle_switch) {
    set_part(board, chip, *hit, !hit->on);
  } else if (hit->kind == PartKind::pot) {
    double step = key == hit->keys[0] ? -pot_step : pot_step;
    set_volts(board, chip, *hit, std::clamp(hit->volts + step, 0.0, supply_volts));
  }
  return true;
}

std::string part_keys(const Board& board) {
  std::string text;
  for (const Part& part : board.spec.parts) {
    if (part.keys.empty()) continue;
    std::string keys = part.keys.size() == 2 ? part.keys.substr(0, 1) + "/" + part.keys.substr(1) : part.keys;
    text += (text.empty() ? "" : ", ") + keys + " " + part.name;
  }
  return text;
}

bool led_lit(const Chip& chip, const Part& led) {
  const periph::GpioPort& port = chip.periph->p.gpio.ports[led.port];
  bool driven = (port.chip_driven >> led.bit) & 1;
  bool level = (port.level >> led.bit) & 1;
  return driven && level != led.active_low;
}

// Short enough for a terminal's line beside the chip's state: only the LEDs
// lit and the buttons held are named; every switch and pot is.
std::string board_status(const Board& board, const Chip& chip) {
  std::string lit, held, rest;
  auto add = [](std::string& to, const std::string& what) { to += (to.empty() ? "" : " ") + what; };
  for (const Part& part : board.spec.parts) {
    switch (part.kind) {
      case PartKind::led:
        if (led_lit(chip, part)) add(lit, part.name);
        break;
      case PartKind::button:
        if (part.on) add(held, part.name);
        break;
      case PartKind::toggle_switch: add(rest, part.name + (part.on ? " on " : " off ")); break;
      case PartKind::pot:
      case PartKind::voltage: add(rest, part.name + ' ' + volts_text(part.volts) + ' '); break;
      case PartKind::eeprom24:
      case PartKind::rtc:
      case PartKind::lcd:
      case PartKind::sevenseg:
      case PartKind::spi_eeprom: break;
    }
  }
  std::string text = lit.empty() ? "" : lit + " lit  ";
  if (!held.empty()) text += held + " held  ";
  text += rest;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void check_contention(Board& board, Chip& chip) {
  if (!chip.periph) return;
  const periph::Gpio& gpio = chip.periph->p.gpio;
  for (const Part& part : board.spec.parts) {
    const periph::GpioPort& port = gpio.ports[part.port];
    uint8_t bit = uint8_t(1 << part.bit);
    bool both = port.chip_driven & port.ext_driven & bit;
    if (!both || (board.told[part.port] & bit)) continue;
    board.told[part.port] |= bit;
    chip.notice = "the program drives " + pin_name(part.port, part.bit) + " while " + part.name +
                  " drives it too: the chip's level wins";
  }
}

}  // namespace vboard::board
