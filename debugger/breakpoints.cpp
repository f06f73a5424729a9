// break, tbreak, delete and info breakpoints.
#include <algorithm>

#include "debugger/session.h"
#include "layer/text.h"

namespace ez8db {
namespace {

// Why no BRK may go at address; "" when one may.
std::string refusal(Session& s, uint16_t address) {
  std::string at = "%" + layer::hex4_text(address);
  if (address < first_open_address)
    return "No breakpoint at " + at + ": pages 00-07 (0000-0FFF) hold the board's start-up and are never written.";
  if (s.listing.lines.empty()) return "";
  const ListingLine* line = line_at(s.listing, address);
  if (!line) return "No breakpoint at " + at + ": it lies outside the program in " + s.listing_path + ".";
  if (line->address != address)
    return "No breakpoint at " + at + ": it is inside the instruction at %" + layer::hex4_text(line->address) + ".";
  return "";
}

// Runs fn with the chip stopped, letting it run again after when it ran.
template <typename Fn>
void with_chip_stopped(Session& s, Fn fn) {
  bool was_running = s.chip.running;
  if (was_running && stop(s.chip)) {
    s.say("(the program had stopped at a breakpoint)");
    was_running = false;
  }
  fn();
  if (was_running && !s.chip.link.failed()) run(s.chip);
}

std::string where_text(Session& s, uint16_t address) {
  std::string text = "%" + layer::hex4_text(address);
  if (const ListingLine* line = line_at(s.listing, address)) text += ": " + line_place(s.listing, *line);
  return text;
}

}  // namespace

void break_command(Session& s, std::string_view args, bool temporary) {
  if (s.chip.link.fault == tibel::Fault::gone) return s.say(fault_text(s.chip));
  std::string why;
  std::optional<uint16_t> address = args.empty() && !s.chip.running ? std::optional(read_pc(s.chip))
                                                                    : resolve_location(s, args, why);
  if (!address) return s.say(why);
  if (std::string refused = refusal(s, *address); !refused.empty()) return s.say(refused);
  std::string failed;
  with_chip_stopped(s, [&] { failed = plant(s.chip, s.flash, *address); });
  if (!failed.empty()) {
    s.say("The breakpoint could not be planted: " + failed);
    clear_fault(s.chip);
    return;
  }
  Breakpoint b{s.next_breakpoint++, *address, std::string(args), temporary, 0};
  s.breakpoints.push_back(b);
  s.say(std::string(temporary ? "Temporary breakpoint " : "Breakpoint ") + std::to_string(b.number) + " at " +
        where_text(s, b.address));
}

void delete_command(Session& s, std::string_view args) {
  if (s.chip.link.fault == tibel::Fault::gone) return s.say(fault_text(s.chip));
  std::vector<int> numbers;
  if (args.empty()) {
    for (const Breakpoint& b : s.breakpoints) numbers.push_back(b.number);
    for (const Watchpoint& w : s.observing.points) numbers.push_back(w.number);
  }
  for (std::string_view rest = args; !rest.empty();) {
    size_t space = rest.find(' ');
    std::string word(rest.substr(0, space));
    rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
    if (word.empty()) continue;
    int n = static_cast<int>(layer::read_integer(word));
    bool known = std::any_of(s.breakpoints.begin(), s.breakpoints.end(), [n](const Breakpoint& b) { return b.number == n; });
    if (!known && !is_watchpoint(s, n)) return s.say("No breakpoint number " + word + ".");
    numbers.push_back(n);
  }
  delete_watchpoints(s, numbers);
  std::vector<uint16_t> addresses;
  for (const Breakpoint& b : s.breakpoints) {
    if (std::find(numbers.begin(), numbers.end(), b.number) != numbers.end()) addresses.push_back(b.address);
  }
  std::erase_if(s.breakpoints, [&](const Breakpoint& b) {
    return std::find(numbers.begin(), numbers.end(), b.number) != numbers.end();
  });
  // A BRK stays while another breakpoint still wants its place.
  std::erase_if(addresses, [&](uint16_t a) {
    return std::any_of(s.breakpoints.begin(), s.breakpoints.end(), [a](const Breakpoint& b) { return b.address == a; });
  });
  std::string failed;
  with_chip_stopped(s, [&] { failed = lift(s.chip, s.flash, addresses); });
  if (!failed.empty()) {
    s.say("The flash could not be put back: " + failed + " (" + s.flash.record_path + " keeps it for the next start)");
    clear_fault(s.chip);
  }
}

void info_breakpoints(Session& s) {
  if (s.breakpoints.empty() && s.observing.points.empty()) {
    s.say("No breakpoints.");
  } else {
    s.say("Num  Type         Address  Where");
    for (const Breakpoint& b : s.breakpoints) {
      std::string type = b.temporary ? "tbreakpoint " : "breakpoint  ";
      std::string line = layer::decimal_text(b.number);
      line.resize(5, ' ');
      line += type + " %" + layer::hex4_text(b.address) + "    ";
      std::string label = label_offset(s.listing, b.address);
      const ListingLine* at = line_at(s.listing, b.address);
      line += (label.empty() ? "" : label + " ") + (at ? line_place(s.listing, *at) : "");
      if (b.hits) line += "  (hit " + std::to_string(b.hits) + (b.hits == 1 ? " time)" : " times)");
      s.say(line);
    }
    list_watchpoints(s);
  }
  if (s.flash.erases.empty()) return s.say("Flash pages erased this session: none.");
  std::string erased;
  for (const auto& [page, count] : s.flash.erases)
    erased += (erased.empty() ? "" : ", ") + std::string("page ") + layer::hex2_text(page) + " " + std::to_string(count) +
              (count == 1 ? " time" : " times");
  s.say("Flash pages erased this session: " + erased + ".");
}

}  // namespace ez8db
