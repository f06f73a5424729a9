#include "vboard/board/board_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "vboard/board/bus_lines.h"
#include "vboard/board/words.h"
#include "vboard/periph/adc.h"
#include "vboard/periph/gpio.h"

namespace vboard::board {
namespace {

constexpr PartKindRow kinds[] = {
    {"led", PartKind::led, false, false, "active-low"},
    {"button", PartKind::button, true, false, "active-high key"},
    {"switch", PartKind::toggle_switch, true, false, "active-high key on"},
    {"pot", PartKind::pot, true, true, "volts keys"},
    {"voltage", PartKind::voltage, true, true, ""},  // its volts follow the pin
    {"eeprom24", PartKind::eeprom24, false, false, "file"},  // on the I2C bus
    {"rtc", PartKind::rtc, false, false, "start"},
    {"lcd", PartKind::lcd, false, false, ""},  // on several pins
    {"sevenseg", PartKind::sevenseg, false, false, ""},
    {"spi-eeprom", PartKind::spi_eeprom, false, false, "file"},  // on the SPI bus, selected by its SS pin
};

// An option's effect on the part; value is the word after it ("" for a
// flag). "" on success, else the reason.
struct OptionRow {
  std::string_view word;
  bool takes_value;
  std::string (*apply)(Part& part, const std::string& value);
};

std::string one_key(Part& p, const std::string& v) {
  if (v.size() != 1 || v[0] <= ' ' || v[0] > '~') return "key takes one printable character";
  p.keys = v;
  return "";
}
std::string two_keys(Part& p, const std::string& v) {
  if (v.size() != 2 || v[0] <= ' ' || v[1] <= ' ' || v[0] > '~' || v[1] > '~' || v[0] == v[1])
    return "keys takes two printable characters: the first lowers, the second raises";
  p.keys = v;
  return "";
}
std::string volts(Part& p, const std::string& v) {
  return read_volts(v, p.volts) ? "" : "'" + v + "' is not a voltage (e.g. 1.65)";
}

constexpr OptionRow options[] = {
    {"active-low", false, [](Part& p, const std::string&) { p.active_low = true; return std::string(); }},
    {"active-high", false, [](Part& p, const std::string&) { p.active_low = false; return std::string(); }},
    {"on", false, [](Part& p, const std::string&) { p.on = true; return std::string(); }},
    {"key", true, one_key},
    {"keys", true, two_keys},
    {"volts", true, volts},
};

bool takes(const PartKindRow& row, std::string_view word) {
  for (size_t at = 0; at < row.options.size();) {
    size_t end = row.options.find(' ', at);
    if (end == row.options.npos) end = row.options.size();
    if (row.options.substr(at, end - at) == word) return true;
    at = end + 1;
  }
  return false;
}

const PartKindRow* find_kind(std::string_view word) {
  for (const PartKindRow& k : kinds)
    if (k.word == word) return &k;
  return nullptr;
}

const OptionRow* find_option(std::string_view word) {
  for (const OptionRow& o : options)
    if (o.word == word) return &o;
  return nullptr;
}

bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > 16) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

// A bus part's line; it sits on the bus's data pin (SDA).
std::string read_bus_part(const std::vector<Word>& w, Part& part) {
  const periph::AlternateFunction& sda = periph::alternate_function("i2c", "SDA");
  part.port = sda.port;
  part.bit = sda.bit;
  return part.kind == PartKind::rtc ? read_rtc(w, part) : read_eeprom24(w, part);
}

// One line's part; "" or the reason.
std::string read_part(const std::vector<Word>& w, Part& part) {
  const PartKindRow* kind = find_kind(w[0].text);
  if (!kind) return "unknown part '" + w[0].text + "' (led, button, switch, pot, voltage, eeprom24, rtc, lcd, sevenseg, spi-eeprom)";
  bool on_bus = kind->kind == PartKind::eeprom24 || kind->kind == PartKind::rtc;
  if (w.size() < 3 && kind->kind == PartKind::lcd) return "lcd needs a NAME and its pins (RS=PIN E=PIN D4=PIN ...)";
  if (w.size() < 3 && kind->kind == PartKind::sevenseg) return "sevenseg needs a NAME and its pins (a=PIN ... g=PIN)";
  if (w.size() < 3 && kind->kind == PartKind::spi_eeprom) return "spi-eeprom needs a NAME, SS=PIN and a SIZE";
  if (w.size() < 3) return std::string(kind->word) + (on_bus ? " needs a NAME and an ADDRESS" : " needs a NAME and a PIN");
  part.kind = kind->kind;
  part.name = w[1].text;
  if (!valid_name(part.name)) return "'" + part.name + "' is not a part name (letters, digits, _ and -, at most 16)";
  if (on_i2c_bus(part)) return read_bus_part(w, part);
  if (kind->kind == PartKind::lcd) return read_lcd(w, part);
  if (kind->kind == PartKind::sevenseg) return read_sevenseg(w, part);
  if (kind->kind == PartKind::spi_eeprom) return read_spi_eeprom(w, part);
  if (!read_pin(w[2].text, part.port, part.bit)) return "the chip has no pin '" + w[2].text + "' (PA0 ... PH3)";
  if (kind->analog && periph::analog_input_at(part.port, part.bit) < 0)
    return pin_name(part.port, part.bit) + " has no analog input (ANA0-ANA11 are PB0-PB7, PH0-PH3)";
  part.active_low = kind->kind != PartKind::led;
  size_t i = 3;
  if (kind->kind == PartKind::voltage) {
    if (w.size() < 4) return "voltage needs its volts after the pin";
    if (std::string reason = volts(part, w[3].text); !reason.empty()) return reason;
    ++i;
  }
  for (; i < w.size(); ++i) {
    const OptionRow* o = find_option(w[i].text);
    if (!o || !takes(*kind, w[i].text))
      return "unknown option '" + w[i].text + "' for " + std::string(kind->word) +
             (kind->options.empty() ? "" : " (" + std::string(kind->options) + ")");
    std::string value;
    if (o->takes_value) {
      if (++i >= w.size()) return std::string(o->word) + " needs a value";
      value = w[i].text;
    }
    if (std::string reason = o->apply(part, value); !reason.empty()) return reason;
  }
  return "";
}

std::string hex_address(int address) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", address);
  return text;
}

// An I2C part and a part on SCL or SDA; two I2C parts at one address.
std::string check_bus(const Part& part, const Part& other) {
  bool bus = on_i2c_bus(part), other_bus = on_i2c_bus(other);
  for (const char* line : {"SCL", "SDA"}) {
    const periph::AlternateFunction& f = periph::alternate_function("i2c", line);
    const Part* pinned = bus && !other_bus ? &other : !bus && other_bus ? &part : nullptr;
    if (pinned && pinned->port == f.port && pinned->bit == f.bit)
      return pin_name(f.port, f.bit) + " is the I2C bus's " + line + ": " + (bus ? part : other).name +
             " needs it and " + pinned->name + " is on it (line " + std::to_string(other.line) + ")";
  }
  if (!bus || !other_bus) return "";
  int first = part.address, end = first + i2c_address_count(part);
  int other_first = other.address, other_end = other_first + i2c_address_count(other);
  if (first < other_end && other_first < end)
    return "I2C address " + hex_address(std::max(first, other_first)) + " is already " + other.name + "'s (line " +
           std::to_string(other.line) + ")";
  return "";
}

int spi_line(const char* line) {
  const periph::AlternateFunction& f = periph::alternate_function("spi", line);
  return f.port * 8 + f.bit;
}

// The pins a part takes: its one pin, a multi-pin part's, the bus's.
std::vector<int> pins_of(const Part& p) {
  std::vector<int> pins;
  if (on_spi_bus(p)) {
    pins.push_back(p.port * 8 + p.bit);  // SS
  } else if (on_i2c_bus(p)) {
    for (const char* line : {"SCL", "SDA"}) {
      const periph::AlternateFunction& f = periph::alternate_function("i2c", line);
      pins.push_back(f.port * 8 + f.bit);
    }
  } else if (!p.pins.empty()) {
    for (int pin : p.pins)
      if (pin >= 0) pins.push_back(pin);
  } else {
    pins.push_back(p.port * 8 + p.bit);
  }
  return pins;
}

// SPI parts share SCK, MOSI and MISO, which no other part may be on, and
// each has its own SS pin.
std::string check_spi(const Part& part, const Part& other) {
  bool spi = on_spi_bus(part), other_spi = on_spi_bus(other);
  if (!spi && !other_spi) return "";
  if (spi && other_spi) {
    if (part.port != other.port || part.bit != other.bit) return "";
    return pin_name(part.port, part.bit) + " is already " + other.name + "'s SS (line " + std::to_string(other.line) + ")";
  }
  const Part& bus_part = spi ? part : other;
  const Part& pinned = spi ? other : part;
  for (int pin : pins_of(pinned)) {
    for (const char* line : {"SCK", "MOSI", "MISO"})
      if (pin == spi_line(line))
        return pin_name(pin / 8, pin % 8) + " is the SPI bus's " + line + ": " + bus_part.name + " needs it and " +
               pinned.name + " is on it (line " + std::to_string(other.line) + ")";
    if (pin == bus_part.port * 8 + bus_part.bit)
      return pin_name(pin / 8, pin % 8) + " is already " + other.name + "'s (line " + std::to_string(other.line) + ")";
  }
  return "";
}

// A part on several pins shares none of them.
std::string check_pins(const Part& part, const Part& other) {
  if ((part.pins.empty() && other.pins.empty()) || shares_segments(part, other)) return "";
  for (int a : pins_of(part))
    for (int b : pins_of(other))
      if (a == b) return pin_name(a / 8, a % 8) + " is already " + other.name + "'s (line " + std::to_string(other.line) + ")";
  return "";
}

// What the parts may not share: a name, a driven pin, a key, the bus.
std::string check_against(const BoardFile& board, const Part& part) {
  const PartKindRow& row = kind_row(part.kind);
  for (char k : part.keys)
    if (console_keys.find(k) != console_keys.npos)
      return std::string("key ") + k + " is the console's own (r reset, s stop/run, v registers)";
  for (const Part& other : board.parts) {
    if (other.name == part.name) return "a part named " + part.name + " is already on line " + std::to_string(other.line);
    bool same_pin = other.port == part.port && other.bit == part.bit;
    if (same_pin && row.input && kind_row(other.kind).input)
      return pin_name(part.port, part.bit) + " is already driven by " + other.name + " (line " +
             std::to_string(other.line) + ")";
    for (char k : part.keys)
      if (other.keys.find(k) != other.keys.npos)
        return std::string("key ") + k + " is already " + other.name + "'s (line " + std::to_string(other.line) + ")";
    if (std::string reason = check_bus(part, other); !reason.empty()) return reason;
    if (std::string reason = check_spi(part, other); !reason.empty()) return reason;
    if (std::string reason = check_pins(part, other); !reason.empty()) return reason;
  }
  return "";
}

}  // namespace

std::span<const PartKindRow> part_kinds() { return kinds; }

const PartKindRow& kind_row(PartKind kind) {
  for (const PartKindRow& k : kinds)
    if (k.kind == kind) return k;
  return kinds[0];
}

const Part* named_part(const BoardFile& board, std::string_view name) {
  for (const Part& part : board.parts)
    if (part.name == name) return &part;
  return nullptr;
}

std::string parse_board(std::string_view text, const std::string& file, BoardFile& board) {
  board.file = file;
  board.parts.clear();
  return each_line(text, file, [&](const std::vector<Word>& words, int number) {
    Part part;
    part.line = number;
    std::string reason = read_part(words, part);
    if (reason.empty()) reason = check_against(board, part);
    if (reason.empty()) board.parts.push_back(std::move(part));
    return reason;
  });
}

}  // namespace vboard::board
