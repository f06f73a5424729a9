// 7-segment digits on GPIO pins: segments a-g (and dp) each on a pin,
// lit at 1 (common cathode) or at 0 (`common-anode`). A digit with a
// `digit=PIN` select is lit only while that pin enables its common (0 for
// a common cathode, which the pin sinks; 1 for a common anode, which it
// feeds); several such digits share their segment lines and the program
// multiplexes them. Each digit shows what its segments were the last time
// it was lit: at a refresh rate the eye sees that, not the gaps.

#include "vboard/board/board.h"
#include "vboard/board/bus_parts.h"
#include "vboard/board/expectations.h"

namespace vboard::board {
namespace {

constexpr const char* pin_names[] = {"a", "b", "c", "d", "e", "f", "g", "dp", "digit"};
enum { seg_a, seg_dp = 7, select = 8 };
constexpr int pin_count = 9;

// Segment patterns, bit 0 = a ... bit 6 = g.
struct Glyph {
  uint8_t segments;
  char shown;
};
constexpr Glyph glyphs[] = {
    {0x3F, '0'}, {0x06, '1'}, {0x5B, '2'}, {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'}, {0x7D, '6'}, {0x07, '7'},
    {0x7F, '8'}, {0x6F, '9'}, {0x77, 'A'}, {0x7C, 'b'}, {0x39, 'C'}, {0x5E, 'd'}, {0x79, 'E'}, {0x71, 'F'},
    {0x40, '-'}, {0x00, ' '}, {0x27, '7'}, {0x67, '9'},  // 7 and 9 as some fonts draw them
};

class Digit final : public BusPart {
 public:
  Digit(const Part& part, Chip& chip)
      : BusPart(part.name), gpio_(chip.periph->p.gpio), pins_(part.pins), anode_(!part.active_low) {
    gpio_.listeners.push_back({this, on_pin});
    look();
  }

  char shown() const {
    uint8_t seven = shown_ & 0x7F;
    for (const Glyph& g : glyphs)
      if (g.segments == seven) return g.shown;
    return '?';
  }
  bool point() const { return shown_ & 0x80; }
  int segment_a() const { return pins_[seg_a]; }

 private:
  bool level(int pin) const { return periph::pin_level(gpio_, pins_[pin] / 8, pins_[pin] % 8); }

  bool lit() const { return pins_[select] < 0 || level(select) == anode_; }

  void look() {
    if (!lit()) return;
    uint8_t on = 0;
    for (int s = 0; s < 8; ++s)
      if (pins_[s] >= 0 && level(s) != anode_) on |= uint8_t(1 << s);
    if (on != shown_) changed();
    shown_ = on;
  }

  static void on_pin(void* context, int port, int bit, bool, periph::Time) {
    auto& digit = *static_cast<Digit*>(context);
    for (int pin : digit.pins_)
      if (pin == port * 8 + bit) return digit.look();
  }

  periph::Gpio& gpio_;
  std::vector<int> pins_;
  bool anode_;
  uint8_t shown_ = 0;
};

}  // namespace

std::string read_sevenseg(const std::vector<Word>& w, Part& part) {
  part.pins.assign(pin_count, -1);
  part.active_low = true;  // common cathode: a segment lights at 1
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string& word = w[i].text;
    if (word == "common-anode") {
      part.active_low = false;
      continue;
    }
    if (word == "common-cathode") continue;
    size_t eq = word.find('=');
    int which = -1;
    for (int n = 0; eq != std::string::npos && n < pin_count; ++n)
      if (word.substr(0, eq) == pin_names[n]) which = n;
    if (which < 0) return "sevenseg takes a=PIN ... g=PIN [dp=PIN] [digit=PIN] [common-anode], not '" + word + "'";
    int port = 0, bit = 0;
    if (!read_pin(word.substr(eq + 1), port, bit)) return "the chip has no pin '" + word.substr(eq + 1) + "' (PA0 ... PH3)";
    if (part.pins[which] >= 0) return std::string("sevenseg's ") + pin_names[which] + " is given twice";
    for (int n = 0; n < pin_count; ++n)
      if (part.pins[n] == port * 8 + bit) return pin_name(port, bit) + " is already the sevenseg's " + pin_names[n];
    part.pins[which] = port * 8 + bit;
  }
  for (int n = 0; n < 7; ++n)
    if (part.pins[n] < 0) return std::string("sevenseg needs ") + pin_names[n] + "=PIN";
  part.port = part.pins[0] / 8;
  part.bit = part.pins[0] % 8;
  return "";
}

bool multiplexed(const Part& part) { return part.kind == PartKind::sevenseg && part.pins[select] >= 0; }

bool shares_segments(const Part& a, const Part& b) {
  if (!multiplexed(a) || !multiplexed(b) || a.pins[select] == b.pins[select]) return false;
  for (int s = 0; s < 8; ++s)
    if (a.pins[s] != b.pins[s]) return false;
  return true;
}

std::unique_ptr<BusPart> make_sevenseg(const Part& part, Chip& chip) { return std::make_unique<Digit>(part, chip); }

// The digits of NAME's group: those sharing its segment lines, in the board
// file's order (NAME alone when it has no select).
static std::vector<const Part*> group(const BoardFile& board, const Part& first) {
  std::vector<const Part*> digits;
  for (const Part& part : board.parts)
    if (&part == &first || shares_segments(part, first)) digits.push_back(&part);
  return digits;
}

std::string read_expect_digits(const std::vector<Word>& w, const BoardFile& board, Step& step) {
  if (w.size() != 2 || !w[1].quoted) return "expect digits takes a sevenseg's name and a quoted text (expect digits S1 \"42\")";
  const Part* part = named_part(board, w[0].text);
  if (!part || part->kind != PartKind::sevenseg) return "the board has no sevenseg named " + w[0].text;
  step.name = part->name;
  step.text = w[1].text;
  return "";
}

std::string digits_shown(const Board& board, const Part& first) {
  std::string shown;
  for (const Part* part : group(board.spec, first))
    if (const BusPart* model = bus_model(board, part->name)) {
      const Digit& d = static_cast<const Digit&>(*model);
      shown += d.shown();
      if (d.point()) shown += '.';
    }
  return shown;
}

bool first_of_digits(const BoardFile& board, const Part& part) {
  return part.kind == PartKind::sevenseg && group(board, part).front() == &part;
}

std::string digits_found(const Step& step, Stage& stage) {
  std::string shown = digits_shown(stage.board, *find_part(stage.board, step.name));
  return shown == step.text ? "" : quote(shown);
}

std::string digits_wanted(const Step& step) { return "digits " + step.name + " " + quote(step.text); }

}  // namespace vboard::board
