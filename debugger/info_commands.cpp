// The info subcommands: which one a word names, and those that read the
// listing (line, symbol, source) or several register groups at once.
#include <algorithm>

#include "debugger/session.h"
#include "layer/text.h"

namespace ez8db {
namespace {

// gdb's one-letter forms come first; other words by a unique beginning.
constexpr std::pair<std::string_view, std::string_view> short_forms[] = {
    {"r", "registers"}, {"b", "breakpoints"}, {"s", "stack"}, {"f", "frame"}};
constexpr std::string_view subcommands[] = {"registers", "all-registers", "breakpoints", "display", "frame",
                                            "stack",     "line",          "symbol",      "source",  "history",
                                            "cycles"};

std::string_view subcommand(std::string_view what) {
  for (auto [letter, name] : short_forms) {
    if (what == letter) return name;
  }
  std::string_view found;
  for (std::string_view name : subcommands) {
    if (name == what) return name;
    if (name.starts_with(what)) {
      if (!found.empty()) return "";
      found = name;
    }
  }
  return found;
}

// The listing line of a place the user gave, or of the PC without one.
const ListingLine* line_of(Session& s, std::string_view args, uint16_t& address) {
  std::string why;
  std::optional<uint16_t> at;
  if (!args.empty()) {
    at = resolve_location(s, args, why);
  } else if (need_stopped(s)) {
    at = read_pc(s.chip);
    if (report_fault(s)) return nullptr;
  } else {
    return nullptr;
  }
  if (!at) return s.say(why), nullptr;
  address = *at;
  const ListingLine* line = line_at(s.listing, *at);
  if (!line) s.say("No listing line holds %" + layer::hex4_text(*at) + ".");
  return line;
}

std::string address_text(Session& s, uint32_t address) {
  std::string label = label_offset(s.listing, static_cast<uint16_t>(address));
  return "%" + layer::hex4_text(address & 0xFFFF) + (label.empty() ? "" : " " + label);
}

void info_line(Session& s, std::string_view args) {
  uint16_t address = 0;
  const ListingLine* line = line_of(s, args, address);
  if (!line) return;
  std::string where = "Line " + std::to_string(line->file_line) + " of \"" + s.listing.files[line->file] + "\"";
  s.say(where + " starts at address " + address_text(s, line->address) + " and ends at " +
        address_text(s, line->address + static_cast<uint32_t>(line->code.size())) + ".");
}

// True when the listing's code runs without a gap from the code label at
// or below address up to it (data after an ORG is no routine's).
bool in_labelled_code(Session& s, uint16_t address) {
  const Label* below = nullptr;
  for (const Label& l : s.listing.labels) {
    if (l.code && l.value <= address && (!below || l.value > below->value)) below = &l;
  }
  if (!below) return false;
  uint32_t at = below->value;
  while (const ListingLine* line = line_at(s.listing, static_cast<uint16_t>(at))) {
    if (address < line->address + line->code.size()) return true;
    at = line->address + line->code.size();
  }
  return false;
}

void info_symbol(Session& s, std::string_view args) {
  if (args.empty()) return s.say("info symbol takes an address: info symbol %101D.");
  std::string why;
  std::optional<int32_t> value = resolve_value(s, args, why);
  if (!value) return s.say(why);
  uint16_t address = static_cast<uint16_t>(*value);
  std::string label = in_labelled_code(s, address) ? label_offset(s.listing, address) : "";
  if (!label.empty()) {
    const ListingLine* line = line_at(s.listing, address);
    return s.say(label.substr(1, label.size() - 2) + " in " + line_place(s.listing, *line));
  }
  std::string names;
  for (const Label& l : s.listing.labels) {
    if (!l.code && l.value == *value) names += (names.empty() ? "" : ", ") + l.name;
  }
  if (!names.empty()) return s.say(names + " (a value the program names, not code)");
  s.say("No symbol matches " + std::string(args) + ".");
}

void info_source(Session& s) {
  if (s.listing.lines.empty()) return s.say("No listing: start ez8db with the program's listing (ez8db COUNT.LST).");
  std::string files;
  for (const std::string& f : s.listing.files) files += (files.empty() ? "" : ", ") + f;
  size_t labels = std::count_if(s.listing.labels.begin(), s.listing.labels.end(), [](const Label& l) { return l.code; });
  s.say("Current source file is " + s.listing.files[0] + ".");
  s.say("Listing " + s.listing_path + ": " + std::to_string(s.listing.lines.size()) + " lines, " +
        std::to_string(labels) + " code labels; sources " + files + ".");
}

}  // namespace

std::vector<std::string> info_subcommand_names() {
  std::vector<std::string> names(std::begin(subcommands), std::end(subcommands));
  for (const std::string& block : block_names()) names.push_back(block);
  return names;
}

bool info_subcommand(Session& s, std::string_view what, std::string_view rest) {
  std::string_view name = what.empty() ? "" : subcommand(what);
  if (name == "registers") return rest.empty() ? info_registers(s) : info_named_registers(s, rest), true;
  if (name == "all-registers") {
    if (need_stopped(s)) info_registers(s), info_peripherals(s, "IO");
    return true;
  }
  if (name == "breakpoints") return info_breakpoints(s), true;
  if (name == "display") return display_command(s, ""), true;
  if (name == "frame") return info_frame(s), true;
  if (name == "stack") return backtrace_command(s, rest), true;
  if (name == "line") return info_line(s, rest), true;
  if (name == "symbol") return info_symbol(s, rest), true;
  if (name == "source") return info_source(s), true;
  if (name == "history") return history_command(s, rest), true;
  if (name == "cycles") return info_cycles(s), true;
  std::string block = std::string(what) + (rest.empty() ? "" : " " + std::string(rest));
  if (!what.empty() && !block_registers(layer::upper_text(block)).empty())
    return info_peripherals(s, layer::upper_text(block)), true;
  std::string known;
  for (const std::string& n : info_subcommand_names()) known += (known.empty() ? "" : ", ") + n;
  s.say((what.empty() ? std::string("info takes: ") : "Undefined info command: \"" + std::string(what) + "\". info takes: ") +
        known + ".");
  return false;
}

void info_named_registers(Session& s, std::string_view names) {
  while (!names.empty()) {
    size_t end = names.find_first_of(" ,");
    std::string_view name = names.substr(0, end);
    if (!name.empty()) print_command(s, name);
    names = end == std::string_view::npos ? "" : names.substr(end + 1);
  }
}

}  // namespace ez8db
