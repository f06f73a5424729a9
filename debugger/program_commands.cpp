// gdb's commands for the program as a whole, in this chip's terms: jump,
// start, clear, kill (the CPU stops, the breakpoints stay), detach (the
// breakpoints come out and the program runs on, ez8db stays) and shell.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "debugger/session.h"
#include "layer/text.h"

namespace ez8db {

void jump_command(Session& s, std::string_view args) {
  if (args.empty()) return s.say("jump takes a place: jump :LOOP, jump COUNT.ASM:23 or jump %1023.");
  std::string why;
  std::optional<uint16_t> where = resolve_location(s, args, why);
  if (!where) return s.say(why);
  if (!need_stopped(s) || !need_awake(s, false)) return;
  write_pc(s.chip, *where);
  if (report_fault(s)) return;
  s.say("Jumping to " + place_text(s, *where));
  continue_command(s);
}

void start_command(Session& s) {
  if (s.listing.lines.empty())
    return s.say("start needs the program's listing (ez8db COUNT.LST); \"reset\" stops at the start-up's end.");
  if (s.chip.link.fault == tibel::Fault::gone) return s.say(fault_text(s.chip));
  if (s.chip.running) stop(s.chip);
  std::string differs = program_difference(s);
  if (report_fault(s)) return;
  if (differs.empty()) return reset_command(s);
  s.say("Flash does not hold the listing's program: loading it first.");
  load_command(s);
}

void clear_command(Session& s, std::string_view args) {
  std::string why;
  std::optional<uint16_t> where;
  if (args.empty()) {
    if (!need_stopped(s)) return;
    where = read_pc(s.chip);
    if (report_fault(s)) return;
  } else {
    where = resolve_location(s, args, why);
  }
  if (!where) return s.say(why);
  std::string numbers;
  for (const Breakpoint& b : s.breakpoints) {
    if (b.address == *where) numbers += (numbers.empty() ? "" : " ") + std::to_string(b.number);
  }
  if (numbers.empty()) return s.say("No breakpoint at " + (args.empty() ? "%" + layer::hex4_text(*where) : std::string(args)) + ".");
  delete_command(s, numbers);
  s.say(std::string(numbers.find(' ') == std::string::npos ? "Deleted breakpoint " : "Deleted breakpoints ") + numbers);
}

void kill_command(Session& s) {
  if (s.chip.link.fault == tibel::Fault::gone) return s.say(fault_text(s.chip));
  if (!s.chip.running) return s.say("The program is not running (it stands at %" + layer::hex4_text(read_pc(s.chip)) + ").");
  stop(s.chip);
  uint16_t pc = read_pc(s.chip);
  if (report_fault(s)) return;
  s.say("The program is stopped at " + place_text(s, pc));
  s.say("\"run\" or \"start\" starts it again; the breakpoints stay.");
}

void detach_command(Session& s) {
  leave(s, false);
  if (!s.flash.planted.empty()) return;  // leave said why they stay
  s.breakpoints.clear();
  s.say("Detached: the breakpoints are out of flash; \"interrupt\" stops the program again.");
}

// The user's own command line: running it is the point, as at gdb's prompt.
void shell_command(Session& s, std::string_view args) {
  if (args.empty()) return s.say("shell takes a command: shell ls.");
  std::fflush(nullptr);
  int status = std::system(std::string(args).c_str());
  if (status != 0) s.say("(the command did not end with status 0)");
}

}  // namespace ez8db
