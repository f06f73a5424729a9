// A character LCD on GPIO pins, after the HD44780U data sheet:
//
// - RS selects instruction (0) or data (1), RW read (1) or write (0; a
//   board without RW wires it to ground), E latches a write on its falling
//   edge; on a read the part drives the data lines while E is high. With
//   D4-D7 only, the program sets 4-bit mode and each byte is two E pulses,
//   high nibble first; the part starts in 8-bit mode, with the unwired
//   D0-D3 reading 0.
// - The instructions: clear, return home, entry mode (I/D, S), display
//   on/off (D, C, B), cursor or display shift, function set (DL, N, F),
//   CGRAM and DDRAM address; data written to or read from DDRAM or CGRAM at
//   the address counter, which then moves as the entry mode says.
// - Each instruction takes its execution time (37 us; clear and home
//   1.52 ms; a data write or read 41 us), during which the busy flag is 1
//   and a further instruction or data byte is lost; power-on is busy for
//   10 ms. A read with RS 0 returns the busy flag and the address counter.
// - 2-line mode: line 1 is DDRAM 00h-27h, line 2 40h-67h; a 20x4 shows
//   00h, 40h, 14h and 54h on.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "vboard/board/board.h"
#include "vboard/board/bus_parts.h"
#include "vboard/board/expectations.h"

namespace vboard::board {
namespace {

// The pins of a line, in this order in Part::pins.
constexpr const char* pin_names[] = {"RS", "RW", "E", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
enum { rs, rw, e, d0 };
constexpr int pin_count = 11;

constexpr double instruction_us = 37, data_us = 41, clear_us = 1520, power_on_us = 10'000;

class Lcd final : public BusPart {
 public:
  Lcd(const Part& part, Chip& chip)
      : BusPart(part.name), gpio_(chip.periph->p.gpio), pins_(part.pins), columns_(part.size / 10),
        rows_(part.size % 10), hz_(double(chip.periph->p.clock_hz)) {
    std::fill(std::begin(ddram_), std::end(ddram_), uint8_t(' '));
    busy_until_ = periph::Time(power_on_us * hz_ / 1e6);
    gpio_.listeners.push_back({this, on_pin});
  }

  // The rows as shown, each as wide as the screen.
  std::vector<std::string> rows() const {
    std::vector<std::string> shown;
    static const int starts[] = {0x00, 0x40, 0x14, 0x54};
    for (int row = 0; row < rows_; ++row) {
      std::string line(size_t(columns_), ' ');
      bool on = display_on_ && (two_lines_ || row == 0);
      for (int col = 0; on && col < columns_; ++col) {
        int start = starts[row], base = start & 0x40;
        line[size_t(col)] = char(ddram_[base + ((start - base) + col + shift_ + 40) % 40]);
      }
      shown.push_back(line);
    }
    return shown;
  }

  // The lines as shown, each without its trailing blanks, joined by '|'.
  std::string text() const {
    std::string all;
    for (std::string line : rows()) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      all += line + '|';
    }
    all.pop_back();  // every size has a row
    return all;
  }

 private:
  bool wired(int pin) const { return pins_[pin] >= 0; }
  bool level(int pin) const { return wired(pin) && periph::pin_level(gpio_, pins_[pin] / 8, pins_[pin] % 8); }
  bool four_wires() const { return !wired(d0); }

  static void on_pin(void* context, int port, int bit, bool high, periph::Time t) {
    auto& lcd = *static_cast<Lcd*>(context);
    if (port * 8 + bit == lcd.pins_[e]) lcd.edge(high, t);
  }

  uint8_t data_lines() const {
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i)
      if (level(d0 + i)) v |= uint8_t(1 << i);
    return v;
  }

  void drive(uint8_t v, periph::Time t) {
    for (int i = 0; i < 8; ++i)
      if (wired(d0 + i)) periph::gpio_set_external(gpio_, pins_[d0 + i] / 8, pins_[d0 + i] % 8, (v >> i) & 1, t);
  }
  void release(periph::Time t) {
    for (int i = 0; i < 8; ++i)
      if (wired(d0 + i)) periph::gpio_release_external(gpio_, pins_[d0 + i] / 8, pins_[d0 + i] % 8, t);
  }

  void edge(bool high, periph::Time t) {
    bool reading = level(rw);
    if (high) {
      if (reading) {
        reading_ = true;
        uint8_t v = level(rs) ? read_data_peek() : uint8_t((t < busy_until_ ? 0x80 : 0) | address_);
        if (four_bit_) v = low_nibble_ ? uint8_t(v << 4) : v;
        drive(v, t);
      }
      return;
    }
    if (reading_) {
      release(t);
      reading_ = false;
      if (!four_bit_ || (low_nibble_ = !low_nibble_) == false)
        if (level(rs)) read_done(t);
      return;
    }
    uint8_t v = data_lines();
    if (four_bit_) {
      if (!low_nibble_) {
        high_ = v & 0xF0;
        low_nibble_ = true;
        return;
      }
      low_nibble_ = false;
      v = uint8_t(high_ | v >> 4);
    } else if (four_wires()) {
      v &= 0xF0;  // D0-D3 unwired
    }
    if (t < busy_until_) return;  // lost: the part is busy
    level(rs) ? write_data(v, t) : instruction(v, t);
  }

  void busy_for(double us, periph::Time t) { busy_until_ = t + periph::Time(us * hz_ / 1e6); }

  void move_address() {
    if (cgram_) {
      address_ = uint8_t((address_ + (increment_ ? 1 : 63)) & 0x3F);
      return;
    }
    int a = address_ + (increment_ ? 1 : -1);
    if (two_lines_) {
      if (a == 0x28) a = 0x40;
      else if (a == 0x68) a = 0x00;
      else if (a == 0x3F) a = 0x27;
      else if (a == -1) a = 0x67;
    } else {
      a = (a + 80) % 80;
    }
    address_ = uint8_t(a);
  }

  void write_data(uint8_t v, periph::Time t) {
    if (cgram_) cgram_bytes_[address_ & 0x3F] = v;
    else ddram_[address_ & 0x7F] = v;
    changed();
    move_address();
    if (shift_with_entry_ && !cgram_) shift_ += increment_ ? 1 : -1;
    busy_for(data_us, t);
  }

  uint8_t read_data_peek() const { return cgram_ ? cgram_bytes_[address_ & 0x3F] : ddram_[address_ & 0x7F]; }
  void read_done(periph::Time t) {
    move_address();
    busy_for(data_us, t);
  }

  void instruction(uint8_t v, periph::Time t) {
    double us = instruction_us;
    if (v & 0x80) {
      cgram_ = false;
      address_ = v & 0x7F;
    } else if (v & 0x40) {
      cgram_ = true;
      address_ = v & 0x3F;
    } else if (v & 0x20) {
      four_bit_ = !(v & 0x10);
      two_lines_ = v & 0x08;
      low_nibble_ = false;
    } else if (v & 0x10) {
      bool display = v & 0x08, right = v & 0x04;
      if (display) shift_ += right ? -1 : 1;
      else address_ = uint8_t(std::clamp(address_ + (right ? 1 : -1), 0, 0x67));
    } else if (v & 0x08) {
      display_on_ = v & 0x04;
    } else if (v & 0x04) {
      increment_ = v & 0x02;
      shift_with_entry_ = v & 0x01;
    } else if (v & 0x02) {  // return home
      address_ = 0;
      cgram_ = false;
      shift_ = 0;
      us = clear_us;
    } else if (v & 0x01) {  // clear
      std::fill(std::begin(ddram_), std::end(ddram_), uint8_t(' '));
      address_ = 0;
      cgram_ = false;
      shift_ = 0;
      increment_ = true;
      us = clear_us;
    }
    shift_ = ((shift_ % 40) + 40) % 40;
    changed();
    busy_for(us, t);
  }

  periph::Gpio& gpio_;
  std::vector<int> pins_;
  int columns_, rows_;
  double hz_;
  uint8_t ddram_[128];
  uint8_t cgram_bytes_[64] = {};
  uint8_t address_ = 0, high_ = 0;
  bool cgram_ = false, four_bit_ = false, low_nibble_ = false, reading_ = false;
  bool two_lines_ = false, display_on_ = false, increment_ = true, shift_with_entry_ = false;
  int shift_ = 0;
  periph::Time busy_until_ = 0;
};

}  // namespace

std::string read_lcd(const std::vector<Word>& w, Part& part) {
  part.pins.assign(pin_count, -1);
  part.size = 162;  // 16 columns, 2 rows
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string& word = w[i].text;
    if (word == "16x2" || word == "20x4" || word == "16x1" || word == "20x2" || word == "16x4" || word == "40x2") {
      part.size = std::stoi(word.substr(0, 2)) * 10 + (word[3] - '0');
      continue;
    }
    size_t eq = word.find('=');
    if (eq == std::string::npos) {
      if (word.find('x') != std::string::npos && std::isdigit(static_cast<unsigned char>(word[0])))
        return "unknown LCD size '" + word + "' (16x1, 16x2, 16x4, 20x2, 20x4, 40x2)";
      return "lcd takes RS=PIN [RW=PIN] E=PIN D4=PIN ... D7=PIN [D0=PIN ... D3=PIN] [16x2|20x4], not '" + word + "'";
    }
    std::string name = word.substr(0, eq);
    int which = -1;
    for (int n = 0; n < pin_count; ++n)
      if (name == pin_names[n]) which = n;
    if (which < 0) return "lcd has no pin '" + name + "' (RS, RW, E, D0-D7)";
    int port = 0, bit = 0;
    if (!read_pin(word.substr(eq + 1), port, bit)) return "the chip has no pin '" + word.substr(eq + 1) + "' (PA0 ... PH3)";
    if (part.pins[which] >= 0) return "lcd's " + name + " is given twice";
    for (int n = 0; n < pin_count; ++n)
      if (part.pins[n] == port * 8 + bit) return pin_name(port, bit) + " is already the lcd's " + pin_names[n];
    part.pins[which] = port * 8 + bit;
  }
  for (int n : {int(rs), int(e), d0 + 4, d0 + 5, d0 + 6, d0 + 7})
    if (part.pins[n] < 0) return std::string("lcd needs ") + pin_names[n] + "=PIN";
  int low = 0;
  for (int n = d0; n < d0 + 4; ++n) low += part.pins[n] >= 0;
  if (low != 0 && low != 4) return "lcd takes all of D0-D3 (8-bit) or none (4-bit)";
  part.port = part.pins[e] / 8;  // the part listens on E
  part.bit = part.pins[e] % 8;
  return "";
}

std::unique_ptr<BusPart> make_lcd(const Part& part, Chip& chip) { return std::make_unique<Lcd>(part, chip); }

std::vector<std::string> lcd_rows(const BusPart& lcd) { return static_cast<const Lcd&>(lcd).rows(); }

std::string read_expect_lcd(const std::vector<Word>& w, const BoardFile& board, Step& step) {
  if (w.size() != 2 || !w[1].quoted) return "expect lcd takes an LCD's name and a quoted text (expect lcd D1 \"HELLO|EZ8 42\")";
  const Part* part = named_part(board, w[0].text);
  if (!part || part->kind != PartKind::lcd) return "the board has no lcd named " + w[0].text;
  step.name = part->name;
  step.text = w[1].text;
  return "";
}

std::string lcd_found(const Step& step, Stage& stage) {
  const BusPart* model = bus_model(stage.board, step.name);
  if (!model) return "nothing (the board was not attached)";
  std::string shown = static_cast<const Lcd&>(*model).text();
  return shown == step.text ? "" : quote(shown);
}

std::string lcd_wanted(const Step& step) { return "lcd " + step.name + " " + quote(step.text); }

}  // namespace vboard::board
