// Reading the program: list (the listing around a place) and disassemble
// (the bytes in flash read back as instructions).
#include <algorithm>

#include "debugger/disassemble.h"
#include "debugger/session.h"
#include "layer/text.h"

namespace ez8db {
namespace {

constexpr int list_lines = 10;
constexpr int most_instructions = 128;
constexpr uint8_t opcode_ret = 0xAF;
constexpr uint8_t opcode_iret = 0xBF;
constexpr int instructions_without_labels = 10;

// The listing line index of an address, or -1.
int line_index(Session& s, uint16_t address) {
  const ListingLine* line = line_at(s.listing, address);
  return line ? static_cast<int>(line - s.listing.lines.data()) : -1;
}

void show_lines(Session& s, int first, int marked, int lines = list_lines) {
  int count = static_cast<int>(s.listing.lines.size());
  first = std::clamp(first, 0, std::max(0, count - 1));
  int end = std::min(count, first + lines);
  if (first >= end) return s.say("Line number " + std::to_string(first + 1) + " out of range.");
  for (int i = first; i < end; ++i) {
    const ListingLine& line = s.listing.lines[static_cast<size_t>(i)];
    std::string number = std::to_string(line.file_line);
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, ' ');
    s.say((i == marked ? "=> " : "   ") + number + "\t" + line.source);
  }
  s.list_next = end;
}

// The end of the routine that starts at start, as gdb shows a function
// whole: its first RET or IRET, else the next code label above it; at most
// most_instructions on.
uint16_t run_end(Session& s, uint16_t start) {
  uint32_t end = start;  // the end of the listing's code from start on
  while (const ListingLine* line = line_at(s.listing, static_cast<uint16_t>(end))) {
    end = line->address + line->code.size();
    if (line->code[0] == opcode_ret || line->code[0] == opcode_iret)
      return static_cast<uint16_t>(std::min<uint32_t>(end, start + most_instructions * 5u) - 1);
  }
  if (end == start) end = 0x10000;
  for (const Label& label : s.listing.labels) {
    if (label.code && label.value > start && label.value < end) end = label.value;
  }
  return static_cast<uint16_t>(std::min<uint32_t>(end, start + most_instructions * 5u) - 1);
}

// The start of the run an address belongs to: its code label, else itself.
uint16_t run_start(Session& s, uint16_t address) {
  uint16_t best = address;
  bool found = false;
  for (const Label& label : s.listing.labels) {
    if (label.code && label.value <= address && (!found || label.value > best) && line_at(s.listing, address))
      best = label.value, found = true;
  }
  return best;
}

// A listing line by its number in a source ("65", "COUNT.ASM:65"), or by
// a place; -1 (said) when there is none.
int listing_line(Session& s, std::string_view text) {
  size_t colon = text.rfind(':');
  std::string_view number = colon == std::string_view::npos ? text : text.substr(colon + 1);
  bool numeric = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (numeric && (colon == std::string_view::npos || colon > 0)) {
    std::string file = colon == std::string_view::npos ? "" : layer::upper_text(text.substr(0, colon));
    int wanted = static_cast<int>(layer::read_integer(number));
    for (size_t i = 0; i < s.listing.lines.size(); ++i) {
      const ListingLine& line = s.listing.lines[i];
      std::string name = layer::upper_text(s.listing.files[line.file]);
      if (line.file_line == wanted && (file.empty() ? line.file == 0 : name == file || name.ends_with("/" + file)))
        return static_cast<int>(i);
    }
    s.say("Line number " + std::string(number) + " out of range.");
    return -1;
  }
  std::string why;
  std::optional<uint16_t> address = resolve_location(s, text, why);
  if (!address) return s.say(why), -1;
  int at = line_index(s, *address);
  if (at < 0) s.say("No listing line holds %" + layer::hex4_text(*address) + ".");
  return at;
}

// list FIRST,LAST: the lines between, both shown.
void list_range(Session& s, std::string_view args, int marked) {
  size_t comma = args.find(',');
  std::string_view a = args.substr(0, comma), b = args.substr(comma + 1);
  while (a.ends_with(' ')) a.remove_suffix(1);
  while (b.starts_with(' ')) b.remove_prefix(1);
  int first = a.empty() ? -1 : listing_line(s, a);
  int last = b.empty() ? -1 : listing_line(s, b);
  if ((!a.empty() && first < 0) || (!b.empty() && last < 0)) return;
  if (first < 0) first = std::max(0, last - list_lines + 1);
  if (last < 0) last = first + list_lines - 1;
  if (last < first) return s.say("The range ends before it starts.");
  s.last_command = "list";
  show_lines(s, first, marked, last - first + 1);
}

}  // namespace

void list_command(Session& s, std::string_view args) {
  if (s.listing.lines.empty()) return s.say("No listing: start ez8db with the program's listing (ez8db COUNT.LST).");
  int marked = -1;
  if (!s.chip.running && s.chip.link.fault != tibel::Fault::gone) {
    marked = line_index(s, read_pc(s.chip));
    report_fault(s);
  }
  if (args.find(',') != std::string_view::npos) return list_range(s, args, marked);
  if (!args.empty()) {
    std::string why;
    std::optional<uint16_t> address = resolve_location(s, args, why);
    if (!address) return s.say(why);
    int at = line_index(s, *address);
    if (at < 0) return s.say("No listing line holds %" + layer::hex4_text(*address) + ".");
    s.last_command = "list";
    return show_lines(s, at - list_lines / 2, marked);
  }
  bool going_on = s.last_command == "list" && s.list_next > 0;
  s.last_command = "list";
  if (going_on) return show_lines(s, s.list_next, marked);
  show_lines(s, (marked < 0 ? 0 : marked) - list_lines / 2 + 1, marked);
}

void disassemble_command(Session& s, std::string_view args) {
  if (!need_stopped(s)) return;
  uint16_t pc = read_pc(s.chip);
  if (report_fault(s)) return;
  std::string why;
  std::optional<uint16_t> from = args.empty() ? std::optional(pc) : resolve_location(s, args, why);
  if (!from) return s.say(why);
  bool labels = std::any_of(s.listing.labels.begin(), s.listing.labels.end(), [](const Label& l) { return l.code; });
  uint16_t start = labels ? run_start(s, *from) : *from;
  uint16_t last = labels ? run_end(s, start) : static_cast<uint16_t>(start + instructions_without_labels * 5 - 1);
  std::vector<uint8_t> bytes = program_bytes(s, start, static_cast<uint16_t>(last - start + 1 + 4));
  if (report_fault(s)) return;
  s.say("Dump of assembler code from %" + layer::hex4_text(start) + ":");
  int shown = 0;
  for (uint32_t at = start; at <= last && at - start < bytes.size(); ++shown) {
    if (!labels && shown == instructions_without_labels) break;
    auto here = std::span<const uint8_t>(bytes).subspan(at - start);
    Instruction ins = disassemble(here, static_cast<uint16_t>(at), [&s](uint16_t a) { return code_label(s, a); });
    std::string label = label_offset(s.listing, static_cast<uint16_t>(at));
    s.say((at == pc ? "=> %" : "   %") + layer::hex4_text(at) + (label.empty() ? "" : " " + label) + ":\t" + ins.text);
    at += static_cast<uint32_t>(ins.length);
  }
  s.say("End of assembler dump.");
}

}  // namespace ez8db
