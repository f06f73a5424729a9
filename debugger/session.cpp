// The session: reading the listing, the start, the command table and the
// way out.
#include "debugger/session.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "debugger/disassemble.h"
#include "layer/files.h"
#include "layer/text.h"

namespace ez8db {
namespace {

std::string read_file(const std::string& path, bool& found) {
  std::ifstream in(layer::existing_name(path), std::ios::binary);
  found = static_cast<bool>(in);
  return found ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
}

int count_lines(const std::string& text) {
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::string directory_of(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// An include list beside the listing names the sources in the order read;
// their line counts place each listing line in its file.
std::vector<SourceFile> listed_sources(const std::string& base) {
  bool found = false;
  std::string list = read_file(base + ".INC", found);
  std::vector<SourceFile> files;
  if (!found) return files;
  for (std::string_view rest = list; !rest.empty();) {
    size_t end = rest.find('\n');
    std::string name(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    if (name.empty()) continue;
    bool here = false;
    std::string text = read_file(directory_of(base) + name, here);
    if (!here) text = read_file(name, here);
    files.push_back({layer::upper_text(name), count_lines(text)});
  }
  return files;
}

struct Command {
  std::string_view name;
  std::string_view alias;  // gdb's short form beside the unique prefix
  bool repeats;            // Enter runs it again
  void (*run)(Session&, std::string_view args);
};

void help_command(Session& s, std::string_view);

const std::array<Command, 42> commands = {{
    {"break", "b", false, [](Session& s, std::string_view a) { break_command(s, a, false); }},
    {"tbreak", "tb", false, [](Session& s, std::string_view a) { break_command(s, a, true); }},
    {"delete", "d", false, delete_command},
    {"continue", "c", true, [](Session& s, std::string_view) { continue_command(s); }},
    {"run", "r", false, [](Session& s, std::string_view) { run_from_reset(s); }},
    {"step", "s", true, [](Session& s, std::string_view a) { step_command(s, a, false); }},
    {"stepi", "si", true, [](Session& s, std::string_view a) { step_command(s, a, false); }},
    {"next", "n", true, [](Session& s, std::string_view a) { step_command(s, a, true); }},
    {"nexti", "ni", true, [](Session& s, std::string_view a) { step_command(s, a, true); }},
    {"finish", "fin", false, [](Session& s, std::string_view) { finish_command(s); }},
    {"until", "u", false, until_command},
    {"advance", "", false, until_command},
    {"info", "i", false, nullptr},
    {"print", "p", false, print_command},
    {"set", "", false, set_command},
    {"x", "", true, examine_command},
    {"list", "l", true, list_command},
    {"disassemble", "", false, disassemble_command},
    {"display", "", false, display_command},
    {"undisplay", "", false, undisplay_command},
    {"load", "", false, [](Session& s, std::string_view) { load_command(s); }},
    {"reset", "", false, [](Session& s, std::string_view) { reset_command(s); }},
    {"interrupt", "", false, [](Session& s, std::string_view) { interrupt_command(s); }},
    {"quit", "q", false, nullptr},
    {"help", "h", false, help_command},
    {"backtrace", "bt", false, backtrace_command},
    {"where", "", false, backtrace_command},
    {"frame", "f", false, frame_command},
    {"up", "", false, [](Session& s, std::string_view a) { up_command(s, a, 1); }},
    {"down", "", false, [](Session& s, std::string_view a) { up_command(s, a, -1); }},
    {"jump", "j", false, jump_command},
    {"start", "", false, [](Session& s, std::string_view) { start_command(s); }},
    {"clear", "", false, clear_command},
    {"kill", "k", false, [](Session& s, std::string_view) { kill_command(s); }},
    {"detach", "", false, [](Session& s, std::string_view) { detach_command(s); }},
    {"shell", "", false, shell_command},
    {"watch", "", false, [](Session& s, std::string_view a) { watch_command(s, a, 'w'); }},
    {"rwatch", "", false, [](Session& s, std::string_view a) { watch_command(s, a, 'r'); }},
    {"awatch", "", false, [](Session& s, std::string_view a) { watch_command(s, a, 'a'); }},
    {"catch", "", false, catch_command},
    {"history", "", false, history_command},
    {"reverse-stepi", "rsi", false, [](Session& s, std::string_view) { reverse_stepi(s); }},
}};

void help_command(Session& s, std::string_view) {
  for (std::string_view line : {
           "Running:     start, run, continue (c), step (s) [N], next (n) [N], finish, until LOC, jump LOC,",
           "             reset, interrupt (or Ctrl+C while the program runs), kill, load",
           "Breakpoints: break (b) LOC, tbreak LOC, delete [N], clear LOC, info breakpoints",
           "Watching:    watch|rwatch|awatch R3|%123|NAME [== V], catch interrupt [SOURCE],",
           "             history [N] (info history), info cycles, reverse-stepi",
           "Stack:       backtrace (bt, where), frame (f) N, up, down, info frame",
           "Looking:     info registers (i r) [pc R6 ...], info all-registers, print (p)[/x/d/u/o/t/c] R3|RR4|",
           "             %123|:LABEL|NAME, p R3 = 5, set R3 = %10, x/N[x/d/u/o/t/c/s/i] [pm|data] LOC,",
           "             list [LOC | A,B], disassemble [LOC], display[/FMT] EXPR, undisplay [N],",
           "             info line [LOC], info symbol ADDR, info source, info display,",
           "             info io|ports|uart0|uart1|timer0..timer3 (info alone lists them all)",
           "Leaving:     quit (q) removes the breakpoints and lets the program run; quit stop keeps it stopped;",
           "             detach removes them and lets it run, ez8db stays; shell CMD runs CMD",
           "LOC: a label (:LOOP), a listing line (COUNT.ASM:23, or 23), an address (%1023).",
           "A command may be shortened while it stays unique; Enter repeats step, next, continue, x and list."}) {
    s.say(line);
  }
}

// A command by exact name or alias first, then by unique prefix.
const Command* find_command(Session& s, std::string_view word) {
  for (const Command& c : commands) {
    if (c.name == word || (!c.alias.empty() && c.alias == word)) return &c;
  }
  std::vector<const Command*> fits;
  for (const Command& c : commands) {
    if (c.name.starts_with(word)) fits.push_back(&c);
  }
  if (fits.size() == 1) return fits[0];
  if (fits.empty()) {
    s.say("Undefined command: \"" + std::string(word) + "\". Try \"help\".");
    return nullptr;
  }
  std::string names;
  for (const Command* c : fits) names += (names.empty() ? "" : ", ") + std::string(c->name);
  s.say("Ambiguous command \"" + std::string(word) + "\": " + names + ".");
  return nullptr;
}

void info_command(Session& s, std::string_view args) {
  size_t space = args.find(' ');
  std::string_view what = args.substr(0, space);
  std::string_view rest = space == std::string_view::npos ? "" : args.substr(space + 1);
  info_subcommand(s, what, rest);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A running CPU may sleep in HALT, which the OCD status shows. STOP has no
// status bit: such a CPU reads as running (vboard/cpu/choices.md).
void say_running_state(Session& s) {
  bool acked = false;
  uint8_t status = running_status(s.chip, acked);
  if (report_fault(s)) return;
  if (status & status_halt) return s.say("The program sleeps in HALT mode (an interrupt or a reset wakes it).");
  s.say("The program is running.");
}

// The mode a stopped CPU sleeps in: the OCD status tells HALT; STOP has no
// status bit, so the instruction before PC tells it.
std::string sleep_mode(Session& s, uint16_t pc) {
  bool acked = false;
  uint8_t status = running_status(s.chip, acked);
  if (s.chip.link.failed()) return "";
  if (status & status_halt) return "HALT";
  return sleeping_after(s, pc) == "STOP" ? "STOP" : "";
}

}  // namespace

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const Command& c : commands) names.emplace_back(c.name);
  return names;
}

std::string full_command_name(std::string_view word) {
  for (const Command& c : commands) {
    if (c.name == word || (!c.alias.empty() && c.alias == word)) return std::string(c.name);
  }
  const Command* only = nullptr;
  for (const Command& c : commands) {
    if (!c.name.starts_with(word)) continue;
    if (only) return "";
    only = &c;
  }
  return only ? std::string(only->name) : "";
}

std::string open_listing(Session& s, const std::string& path) {
  bool found = false;
  std::string text = read_file(path, found);
  if (!found) return "Cannot read the listing " + path + ".";
  std::string base = path;
  if (base.size() > 4 && layer::upper_text(base.substr(base.size() - 4)) == ".LST") base.resize(base.size() - 4);
  size_t slash = base.find_last_of("/\\");
  std::string source = layer::upper_text(base.substr(slash == std::string::npos ? 0 : slash + 1)) + ".ASM";
  s.listing = parse_listing(text, source, listed_sources(base));
  if (s.listing.lines.empty()) return path + " holds no listing lines.";
  s.listing_path = path;
  s.object_base = base;
  s.flash.record_path = base + ".BRK";
  return "";
}

bool report_fault(Session& s) {
  if (!s.chip.link.failed()) return false;
  s.say(fault_text(s.chip));
  clear_fault(s.chip);
  return true;
}

bool need_stopped(Session& s) {
  if (s.chip.link.fault == tibel::Fault::gone) {
    s.say(fault_text(s.chip));
    return false;
  }
  if (!s.chip.running) return true;
  s.say("The program is running: \"interrupt\" (or Ctrl+C in \"continue\") stops it.");
  return false;
}

std::vector<uint8_t> program_bytes(Session& s, uint16_t address, uint16_t count) {
  std::vector<uint8_t> bytes = read_program(s.chip, address, count);
  show_originals(s.flash, address, bytes);
  return bytes;
}

uint16_t working_register(Session& s, int n) {
  std::vector<uint8_t> rp = read_registers(s.chip, reg_rp, 1);
  uint8_t v = rp.empty() ? 0xE0 : rp[0];
  return static_cast<uint16_t>((v & 0x0F) << 8 | (v & 0xF0) | (n & 0x0F));
}

std::string place_text(Session& s, uint16_t pc) {
  std::string text = "%" + layer::hex4_text(pc);
  std::string label = label_offset(s.listing, pc);
  if (!label.empty()) text += " " + label;
  const ListingLine* line = line_at(s.listing, pc);
  if (line && line->address == pc) return text + " " + line_place(s.listing, *line) + "\t" + line->source;
  std::vector<uint8_t> bytes = program_bytes(s, pc, 5);
  return text + "\t" + disassemble(bytes, pc, [&s](uint16_t a) { return code_label(s, a); }).text;
}

std::string code_label(Session& s, uint16_t address) {
  for (const Label& label : s.listing.labels) {
    if (label.code && label.value == address) return label.name;
  }
  return "";
}

// The listing's code against what flash holds, one read per run of lines.
void check_program(Session& s) {
  if (s.program_checked) return;
  s.program_checked = true;
  if (std::string differs = program_difference(s); !differs.empty()) s.say(differs);
}

std::string program_difference(Session& s) {
  const std::vector<ListingLine>& lines = s.listing.lines;
  for (size_t i = 0; i < lines.size();) {
    if (!lines[i].has_code || lines[i].code.empty()) {
      ++i;
      continue;
    }
    std::vector<uint8_t> expected;
    uint16_t start = lines[i].address;
    while (i < lines.size() && (!lines[i].has_code || lines[i].address == start + expected.size())) {
      expected.insert(expected.end(), lines[i].code.begin(), lines[i].code.end());
      ++i;
    }
    std::vector<uint8_t> flash = program_bytes(s, start, static_cast<uint16_t>(expected.size()));
    if (s.chip.link.failed()) return "";
    for (size_t k = 0; k < expected.size() && k < flash.size(); ++k) {
      if (flash[k] == expected[k]) continue;
      return "The program in flash is not the one in " + s.listing_path + ": at %" + layer::hex4_text(start + k) +
             " flash holds %" + layer::hex2_text(flash[k]) + ", the listing %" + layer::hex2_text(expected[k]) +
             ". \"load\" writes it.";
    }
  }
  return "";
}

void start(Session& s) {
  std::string rev = layer::hex2_text(s.chip.revision.high) + "." + layer::hex2_text(s.chip.revision.low);
  s.say("Connected: on-chip debugger revision " + rev + (s.chip.has_pc_breakpoint ? " (with a PC breakpoint)." : "."));
  start_observing(s);
  bool record_left = false;
  if (!s.flash.record_path.empty()) read_file(s.flash.record_path, record_left);
  // Flash is written in debug mode only: a record left behind stops the chip.
  bool repair_stopped = record_left && s.chip.running;
  if (repair_stopped) stop(s.chip);
  if (record_left) {
    for (const std::string& line : recover(s.chip, s.flash)) s.say(line);
  }
  if (report_fault(s)) return;
  if (s.chip.running) return say_running_state(s);
  uint16_t pc = read_pc(s.chip);
  std::string sleeping = sleep_mode(s, pc);
  if (repair_stopped) s.say("The program was running: putting the breakpoints back stopped it.");
  if (sleeping.empty()) s.say("The program is stopped at " + place_text(s, pc));
  else s.say("The program is stopped in " + sleeping + " mode: " + stop_place(s, pc));
  check_program(s);
  report_fault(s);
}

void run_command(Session& s, std::string_view line) {
  line = trim(line);
  if (line.empty()) line = s.last_command;
  if (line.empty()) return;
  std::string word(line.substr(0, line.find_first_of(" /")));
  std::string_view args = trim(line.substr(word.size()));
  const Command* command = find_command(s, word);
  if (!command) return;
  s.last_command = command->repeats ? std::string(line) : "";
  if (command->name == "quit") {
    s.quit = leave(s, trim(args) == "stop");
    return;
  }
  if (command->name == "info") return info_command(s, args);
  command->run(s, args);
}

bool leave(Session& s, bool keep_stopped) {
  if (s.chip.link.fault == tibel::Fault::gone) {
    if (!s.flash.planted.empty())
      s.say("The breakpoints stay in flash: the COM port is gone. " + s.flash.record_path +
            " lets the next start of ez8db put them back.");
    return true;
  }
  if (s.chip.running && (!s.flash.planted.empty() || keep_stopped)) stop(s.chip);
  end_observing(s);
  std::string failed = lift_all(s.chip, s.flash);
  if (!failed.empty()) {
    s.say("The breakpoints could not be taken out of flash: " + failed);
    s.say(s.flash.record_path + " keeps them: the next start of ez8db puts them back.");
    clear_fault(s.chip);
    return true;
  }
  if (keep_stopped) {
    s.say("The program stays stopped at %" + layer::hex4_text(read_pc(s.chip)) + ".");
  } else {
    tibel::write_control(s.chip.link, 0x00);  // debug mode and breakpoints off
    s.chip.pc.reset();
    s.chip.running = true;
    s.say("The program runs on.");
  }
  report_fault(s);
  return true;
}

}  // namespace ez8db
