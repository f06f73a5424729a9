// Looking at and changing the chip's state: info registers, print, set, x,
// display.
#include <algorithm>
#include <cctype>

#include "debugger/formats.h"
#include "debugger/names.h"
#include "debugger/session.h"
#include "layer/text.h"
#include "writer/link.h"

namespace ez8db {
namespace {

constexpr int bytes_per_row = 16;

// What a name in print, set or display stands for.
struct Place {
  enum class Kind { byte, pair, pc, constant, named } kind = Kind::byte;
  uint16_t address = 0;  // register file
  int32_t value = 0;     // a constant's
  std::string name;      // as shown
  NamedRegister named;   // a register of the part by name
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int> register_number(std::string_view digits, int limit) {
  if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return std::nullopt;
  int n = static_cast<int>(layer::read_integer(digits));
  return n <= limit ? std::optional(n) : std::nullopt;
}

std::optional<Place> resolve_place(Session& s, std::string_view text, std::string& why) {
  std::string low = lower(text);
  if (low.starts_with('$')) low.erase(0, 1);
  if (low == "pc") return Place{Place::Kind::pc, 0, 0, "PC", {}};
  if (low == "sp") return Place{Place::Kind::pair, reg_sph, 0, "SP", {}};
  if (low == "rp") return Place{Place::Kind::byte, reg_rp, 0, "RP", {}};
  if (low == "flags") return Place{Place::Kind::byte, reg_flags, 0, "FLAGS", {}};
  if (low.starts_with("rr")) {
    if (auto n = register_number(low.substr(2), 14); n && *n % 2 == 0)
      return Place{Place::Kind::pair, working_register(s, *n), 0, "RR" + std::to_string(*n), {}};
  } else if (low.starts_with('r')) {
    if (auto n = register_number(low.substr(1), 15))
      return Place{Place::Kind::byte, working_register(s, *n), 0, "R" + std::to_string(*n), {}};
  }
  if (text.starts_with(':')) {
    std::optional<int32_t> v = resolve_value(s, text, why);
    if (!v) return std::nullopt;
    return Place{Place::Kind::constant, 0, *v, layer::upper_text(text), {}};
  }
  if (text.starts_with('%') || text.starts_with("0x") || text.starts_with("&H")) {
    std::optional<int32_t> v = resolve_value(s, text, why);
    if (!v) return std::nullopt;
    if (*v < 0 || *v > 0xFFF) return why = "%" + layer::hex_text(static_cast<uint32_t>(*v)) +
                                          " is outside the register file (%000-%FFF).",
                                   std::nullopt;
    return Place{Place::Kind::byte, static_cast<uint16_t>(*v), 0, "%" + layer::hex4_text(*v).substr(1), {}};
  }
  if (std::optional<NamedRegister> r = named_register(text))
    return Place{Place::Kind::named, r->address, 0, r->name, *r};
  why = "No register or label \"" + std::string(text) + "\": try R3, RR4, %123, :LABEL, pc, sp or a register name.";
  return std::nullopt;
}

// The place's value as one line, in a format letter (0: hex with decimal
// and a register's fields); "" when the chip did not answer.
std::string show_place(Session& s, const Place& p, char letter = 0) {
  auto value_text = [letter](int32_t value, int digits) { return formatted(value, digits * 4, letter); };
  switch (p.kind) {
    case Place::Kind::constant:
      return p.name + " = " + value_text(p.value & 0xFFFF, 4);
    case Place::Kind::pc: {
      uint16_t pc = read_pc(s.chip);
      std::string label = label_offset(s.listing, pc);
      if (letter) return "PC = " + value_text(pc, 4);
      return "PC = %" + layer::hex4_text(pc) + (label.empty() ? "" : " " + label);
    }
    case Place::Kind::pair: {
      std::vector<uint8_t> v = read_registers(s.chip, p.address, 2);
      if (v.size() != 2) return "";
      return p.name + " = " + value_text(v[0] << 8 | v[1], 4);
    }
    case Place::Kind::byte: {
      std::vector<uint8_t> v = read_registers(s.chip, p.address, 1);
      if (v.empty()) return "";
      std::string line = p.name + " = " + value_text(v[0], 2);
      std::string fields = letter ? "" : field_text(p.address, v[0]);
      return fields.empty() ? line : line + "  " + fields;
    }
    case Place::Kind::named: {
      std::optional<uint8_t> v = read_named(s, p.named);
      if (!v) return "";
      std::string line = p.name + " = " + value_text(*v, 2);
      std::string fields = letter ? "" : field_text(p.named, *v);
      return fields.empty() ? line : line + "  " + fields;
    }
  }
  return "";
}

void examine(Session& s, char memory, uint16_t address, int count, char letter) {
  std::string space = memory == 'p' ? "pm " : memory == 'd' ? "data " : "";
  std::string repeat = "x/" + std::to_string(count) + (letter ? std::string(1, letter) : "") + " ";
  if (letter == 's' || letter == 'i') {
    uint32_t next = letter == 's' ? examine_strings(s, memory, address, count) : examine_instructions(s, address, count);
    std::string at = memory == 'r' ? layer::hex4_text(next & 0xFFF).substr(1) : layer::hex4_text(next & 0xFFFF);
    s.last_command = repeat + (letter == 'i' ? "" : space) + "%" + at;
    return;
  }
  std::vector<uint8_t> bytes;
  if (memory == 'p') bytes = program_bytes(s, address, static_cast<uint16_t>(count));
  if (memory == 'd') bytes = read_data(s.chip, address, static_cast<uint16_t>(count));
  if (memory == 'r') bytes = read_registers(s.chip, address, static_cast<uint16_t>(count));
  if (report_fault(s)) return;
  for (size_t row = 0; row < bytes.size(); row += bytes_per_row) {
    uint32_t at = address + row;
    std::string line = memory == 'r' ? "%" + layer::hex4_text(at & 0xFFF).substr(1) : "%" + layer::hex4_text(at);
    if (memory != 'r') line += (memory == 'p' ? " pm" : " data");
    line += ":";
    s.say(line + byte_row(bytes, row, row + bytes_per_row, letter));
  }
  std::string next = memory == 'r' ? layer::hex4_text((address + count) & 0xFFF).substr(1) : layer::hex4_text(address + count);
  s.last_command = repeat + space + "%" + next;
}

// A number or label above the register file's %FFF (x takes it as a
// program address); nullopt for anything else.
std::optional<int32_t> beyond_registers(Session& s, std::string_view text) {
  if (!text.starts_with(':') && !text.starts_with('%') && !text.starts_with("0x") && !text.starts_with("&H"))
    return std::nullopt;
  std::string why;
  std::optional<int32_t> n = resolve_value(s, text, why);
  return n && *n > 0xFFF && *n <= 0xFFFF ? n : std::nullopt;
}

// One display: "1: R3 = %05 (5)"; with /i or /s gdb's "1: x/i $pc" and
// the lines x shows.
void show_display(Session& s, size_t i) {
  if (s.chip.running || s.chip.link.failed()) return;
  std::string_view expression = s.displays[i];
  Format format;
  std::string why;
  take_format(expression, examine_letters, format, why);
  std::string number = std::to_string(i + 1) + ": ";
  if (format.letter == 'i' || format.letter == 's') {
    s.say(number + "x/" + (format.counted ? std::to_string(format.count) : "") + format.letter + " " +
          std::string(expression));
    std::string repeat = s.last_command;  // a display is no x to repeat
    examine_command(s, s.displays[i]);
    s.last_command = repeat;
    return;
  }
  std::optional<Place> p = resolve_place(s, expression, why);
  std::string line = p ? show_place(s, *p, format.letter) : why;
  if (report_fault(s)) return;
  s.say(number + line);
}

}  // namespace

std::string flag_letters(uint8_t flags) {
  static constexpr const char* names[] = {"C", "Z", "S", "V", "D", "H", "F2", "F1"};
  std::string out = "[";
  for (int bit = 7, i = 0; bit >= 0; --bit, ++i) {
    if (flags & (1 << bit)) out += std::string(" ") + names[i];
  }
  return out + " ]";
}

void info_registers(Session& s) {
  if (!need_stopped(s)) return;
  std::vector<uint8_t> top = read_registers(s.chip, reg_flags, 4);  // FLAGS RP SPH SPL
  if (report_fault(s) || top.size() != 4) return;
  uint16_t base = static_cast<uint16_t>((top[1] & 0x0F) << 8 | (top[1] & 0xF0));
  std::vector<uint8_t> r = read_registers(s.chip, base, 16);
  uint16_t pc = read_pc(s.chip);
  if (report_fault(s) || r.size() != 16) return;
  for (int row = 0; row < 4; ++row) {
    std::string line;
    for (int n = row * 4; n < row * 4 + 4; ++n) {
      std::string name = "R" + std::to_string(n);
      name.resize(4, ' ');
      line += name + "%" + layer::hex2_text(r[n]) + " (%" + layer::hex4_text(base + n).substr(1) + ")";
      if (n % 4 != 3) line += "   ";
    }
    s.say(line);
  }
  std::string label = label_offset(s.listing, pc);
  s.say("RP  %" + layer::hex2_text(top[1]) + "   SP  %" + layer::hex4_text(top[2] << 8 | top[3]) + "   PC  %" +
        layer::hex4_text(pc) + (label.empty() ? "" : " " + label));
  s.say("FLAGS %" + layer::hex2_text(top[0]) + " " + flag_letters(top[0]));
}

void print_command(Session& s, std::string_view args) {
  Format format;
  std::string why;
  if (!take_format(args, print_letters, format, why)) return s.say(why);
  if (args.empty()) return s.say("print what? R3, RR4, %123, :LABEL, pc, sp or a register name.");
  if (size_t eq = args.find('='); eq != std::string_view::npos) {  // gdb's print R3 = 5 sets, then shows
    set_command(s, args);
    if (s.chip.link.failed() || s.chip.running) return;
    args = args.substr(0, eq);
    while (args.ends_with(' ')) args.remove_suffix(1);
  }
  std::optional<Place> p = resolve_place(s, args, why);
  if (!p) return s.say(why);
  if (p->kind != Place::Kind::constant && !need_stopped(s)) return;
  std::string line = show_place(s, *p, format.letter);
  if (!report_fault(s)) s.say(line);
}

void set_command(Session& s, std::string_view args) {
  if (args.starts_with("var ")) args.remove_prefix(4);
  size_t eq = args.find('=');
  if (eq == std::string_view::npos) return s.say("Write it as: set R3 = %10 (or pc, sp, RR4, %123, a register name).");
  auto trim = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  std::string why;
  std::optional<Place> p = resolve_place(s, trim(args.substr(0, eq)), why);
  if (!p) return s.say(why);
  if (p->kind == Place::Kind::constant) return s.say(p->name + " is a label of the program, not a place to set.");
  std::optional<int32_t> v = resolve_value(s, trim(args.substr(eq + 1)), why);
  if (!v) return s.say(why);
  int32_t limit = p->kind == Place::Kind::byte || p->kind == Place::Kind::named ? 0xFF : 0xFFFF;
  if (*v < -128 || *v > limit) return s.say(std::to_string(*v) + " does not fit " + p->name + ".");
  if (!need_stopped(s)) return;
  uint16_t value = static_cast<uint16_t>(*v);
  if (p->kind == Place::Kind::named) {
    write_named(s, p->named, static_cast<uint8_t>(value));
  } else if (p->kind == Place::Kind::pc) {
    write_pc(s.chip, value);
  } else if (p->kind == Place::Kind::pair) {
    uint8_t pair[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    tibel::write_register_file(s.chip.link, p->address, pair);
  } else {
    uint8_t one[1] = {static_cast<uint8_t>(value)};
    tibel::write_register_file(s.chip.link, p->address, one);
  }
  report_fault(s);
}

void examine_command(Session& s, std::string_view args) {
  Format format;
  std::string why;
  if (!take_format(args, examine_letters, format, why)) return s.say(why);
  int count = format.count;
  char memory = 'r';
  for (auto [word, m] : {std::pair{"pm ", 'p'}, {"data ", 'd'}, {"reg ", 'r'}}) {
    if (args.starts_with(word)) memory = m, args.remove_prefix(std::string_view(word).size());
  }
  if (count < 1 || count > 4096) return s.say("x/N takes a count from 1 to 4096.");
  std::optional<uint16_t> address;
  if (format.letter == 'i') {  // instructions live in program memory
    std::string low = layer::upper_text(args);
    if (low == "$PC" || low == "PC" || low.empty()) {
      if (!need_stopped(s)) return;
      address = read_pc(s.chip);
    } else {
      address = resolve_location(s, args, why);
    }
    memory = 'p';
  } else if (memory != 'r') {
    address = resolve_location(s, args, why);
  } else if (const Label* label = args.starts_with(':') ? find_label(s.listing, args) : nullptr; label && label->code) {
    memory = 'p', address = label->value;
  } else if (std::optional<int32_t> n = beyond_registers(s, args)) {
    memory = 'p', address = static_cast<uint16_t>(*n);  // only program memory reaches there
  } else if (std::optional<Place> p = resolve_place(s, args, why)) {
    if (p->kind == Place::Kind::pc) memory = 'p', address = read_pc(s.chip);
    else address = static_cast<uint16_t>((p->kind == Place::Kind::constant ? p->value : p->address) & 0xFFF);
  }
  if (!address) return s.say(why);
  if (!need_stopped(s)) return;
  examine(s, memory, *address, count, format.letter);
}

void display_command(Session& s, std::string_view args) {
  if (!args.empty()) {
    std::string why;
    std::string_view expression = args;
    Format format;
    if (!take_format(expression, examine_letters, format, why)) return s.say(why);
    if (format.letter != 'i' && format.letter != 's' && !resolve_place(s, expression, why)) return s.say(why);
    s.displays.push_back(std::string(args));
    if (!s.chip.running) show_display(s, s.displays.size() - 1);  // only the new one, as gdb does
    return;
  }
  if (s.displays.empty()) return s.say("Nothing is displayed.");
  show_displays(s);
}

void undisplay_command(Session& s, std::string_view args) {
  if (args.empty()) return s.displays.clear();
  int n = static_cast<int>(layer::read_integer(args));
  if (n < 1 || n > static_cast<int>(s.displays.size())) return s.say("No display number " + std::string(args) + ".");
  s.displays.erase(s.displays.begin() + (n - 1));
}

void show_displays(Session& s) {
  if (s.chip.running || s.chip.link.failed()) return;
  for (size_t i = 0; i < s.displays.size() && !s.chip.link.failed(); ++i) show_display(s, i);
}

}  // namespace ez8db
