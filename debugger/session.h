// A debugging session: the chip, what the listing tells, the breakpoints,
// and the commands in gdb's language. The commands print through `say` and
// never end the program; main decides that.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/chip.h"
#include "debugger/flash_edits.h"
#include "debugger/listing.h"
#include "debugger/names.h"

namespace ez8db {

struct Breakpoint {
  int number = 0;
  uint16_t address = 0;
  std::string location;  // as the user gave it, resolved again after a load
  bool temporary = false;
  int hits = 0;
};

// Where a run should stop besides the breakpoints (next, finish, until,
// reset): an address, and for a return the stack pointer it returns to.
struct Goal {
  uint16_t address = 0;
  std::optional<uint16_t> sp;  // stop only when SP holds this
  bool via_counter = false;    // the PC breakpoint holds it, not a BRK
  bool planted = false;        // a BRK of its own went in for it
  bool quiet = false;          // reaching it prints nothing (a step of `next`)
};

// A watchpoint ('w' write, 'r' read, 'a' access) or an interrupt
// catchpoint ('i'; address: the vector, 0 for any); numbered with the
// breakpoints (observe.cpp).
struct Watchpoint {
  int number = 0;
  char kind = 'w';
  uint16_t address = 0;       // register file address
  std::string expression;     // as the user gave it
  std::optional<uint8_t> value;  // == VALUE
  uint8_t old = 0;            // the value at the last stop
  int event = -1;             // the trace event it uses (-1: by stepping)
  int hits = 0;
};

// What the session observes besides breakpoints: the watchpoints and
// catchpoints, the trace of an emulator revision, and the clocks the
// runtime counter measured.
struct Observing {
  std::vector<Watchpoint> points;
  bool has_trace = false;           // revision ID bit 15
  uint32_t clocks_since_stop = 0;   // clocks run since the last stop
  uint32_t clocks_last = 0;         // between the last two stops
  uint64_t clocks_total = 0;
  bool saturated = false;           // the counter stood at FFFFh: at least that many
  bool last_saturated = false;
  bool total_saturated = false;     // some run of the session did
};

struct Session {
  Chip chip;
  FlashEdits flash;
  std::function<void(std::string_view)> say;
  std::string listing_path;  // "" without a listing
  std::string object_base;   // the object files' path without ".OJn"
  Listing listing;
  std::vector<Breakpoint> breakpoints;
  int next_breakpoint = 1;
  std::vector<std::string> displays;
  std::string last_command;   // what Enter repeats
  int list_next = 0;          // the listing line `list` goes on from
  bool quit = false;
  bool program_checked = false;  // flash compared with the listing (at the first stop)
  bool terminal = false;      // commands come from a terminal (Ctrl+C shows)
  int frame = 0;              // the stack frame frame/up/down selected (0: the PC's)
  Observing observing;
};

// Reads the listing and the names of its sources and object files. "" on
// success, else why it cannot be read.
std::string open_listing(Session& s, const std::string& path);

// After connect: puts back what a killed session left in flash, checks the
// program in flash against the listing, and says where the chip is.
void start(Session& s);

// One command line; an empty line repeats the last command that repeats.
void run_command(Session& s, std::string_view line);

// Removes every BRK from flash, then lets the program run (or keeps it
// stopped). False when the flash could not be put back (the record stays).
bool leave(Session& s, bool keep_stopped);

// ---- Shared by the command files ------------------------------------------

// Says the line of the chip's fault and makes the link usable again; true
// when there was a fault.
bool report_fault(Session& s);
// False (with a message) while the program runs.
bool need_stopped(Session& s);
// One line: "%1023 <:SHOW+0> COUNT.ASM:23<TAB>source" (or the instruction).
std::string place_text(Session& s, uint16_t pc);
// The code label at exactly this address ("" when none).
std::string code_label(Session& s, uint16_t address);
// Says where the program in flash differs from the listing, if it does.
void check_program(Session& s);
// Where the program in flash first differs from the listing, as the line
// check_program says; "" when flash holds the listing's program.
std::string program_difference(Session& s);
// Program memory with the BRKs' bytes shown as the program has them.
std::vector<uint8_t> program_bytes(Session& s, uint16_t address, uint16_t count);
// "[ C Z ]": the FLAGS bits that are set.
std::string flag_letters(uint8_t flags);
// The register file address of working register n.
uint16_t working_register(Session& s, int n);

// A place in the program: ":LABEL", "COUNT.ASM:23", "23", "%1023". Sets
// why when it is none.
std::optional<uint16_t> resolve_location(Session& s, std::string_view text, std::string& why);
// A value: a number (%hex, decimal, 0x hex, &H hex) or a label.
std::optional<int32_t> resolve_value(Session& s, std::string_view text, std::string& why);

// Command groups (each in its own file).
void break_command(Session& s, std::string_view args, bool temporary);
void delete_command(Session& s, std::string_view args);
void info_breakpoints(Session& s);
void continue_command(Session& s);
void run_from_reset(Session& s);
void step_command(Session& s, std::string_view args, bool over_calls);
void finish_command(Session& s);
void until_command(Session& s, std::string_view args);
void reset_command(Session& s);
void interrupt_command(Session& s);
void load_command(Session& s);
void info_registers(Session& s);
void print_command(Session& s, std::string_view args);
void set_command(Session& s, std::string_view args);
void examine_command(Session& s, std::string_view args);
void display_command(Session& s, std::string_view args);
void undisplay_command(Session& s, std::string_view args);
void show_displays(Session& s);
void list_command(Session& s, std::string_view args);
void disassemble_command(Session& s, std::string_view args);
void info_peripherals(Session& s, std::string_view which);
// The info subcommands and the register blocks; true when `what` named one.
bool info_subcommand(Session& s, std::string_view what, std::string_view rest);
std::vector<std::string> info_subcommand_names();
// The registers a list names ("pc", "R6 R7"), each on its line.
void info_named_registers(Session& s, std::string_view names);
// Stack frames (stack_commands.cpp).
void backtrace_command(Session& s, std::string_view args);
void frame_command(Session& s, std::string_view args);
void up_command(Session& s, std::string_view args, int direction);
void info_frame(Session& s);
// Commands of gdb for the whole program (program_commands.cpp).
void jump_command(Session& s, std::string_view args);
void start_command(Session& s);
void clear_command(Session& s, std::string_view args);
void kill_command(Session& s);
void detach_command(Session& s);
void shell_command(Session& s, std::string_view args);
// False (with what to type instead) when the CPU sleeps in HALT and the
// command cannot wake it; a wait for an interrupt passes while IRQE is set.
bool need_awake(Session& s, bool waits_for_interrupt);
// "HALT" or "STOP" when the instruction just before pc is one; "".
std::string sleeping_after(Session& s, uint16_t pc);
// The stop line's place: a PC just past a HALT or STOP shows that
// instruction's own line and says where the PC is.
std::string stop_place(Session& s, uint16_t pc);
// The command names, and the command a word names ("" when none or several).
std::vector<std::string> command_names();
std::string full_command_name(std::string_view word);
// The words Tab may put in place of the last word of a line typed so far
// (completion.cpp): command names first, info's subcommands after info,
// else labels and register names. Sorted, each once.
std::vector<std::string> completions(const Session& s, std::string_view line);
// observe.cpp: watchpoints, catchpoints, history and clocks.
void watch_command(Session& s, std::string_view args, char kind);
void catch_command(Session& s, std::string_view args);
void history_command(Session& s, std::string_view args);
void info_cycles(Session& s);
void reverse_stepi(Session& s);
void start_observing(Session& s);
// The runtime counter after a step or a run (read before any frame that
// overwrites it), and the end of a run at a stop the user sees.
void count_clocks(Session& s);
void note_stop(Session& s);
// The line after each stop: "(N clocks since the last stop)", "at least"
// when the runtime counter stood at its end.
std::string stop_clocks_text(const Session& s);
// Before the CPU runs: the events' matches cleared. True when the run must
// go by steps (a watchpoint or catchpoint the chip cannot keep itself).
bool prepare_run(Session& s);
// The lines of a stop an event or a software watch caused; empty if none.
std::vector<std::string> observed_stop(Session& s, uint16_t pc);
// After one step of a run by steps from `from` (SP was sp_before): the
// lines of the stop a software watchpoint or catchpoint makes; empty if none.
std::vector<std::string> stepped_observation(Session& s, uint16_t from, uint16_t sp_before, uint16_t pc);
bool is_watchpoint(const Session& s, int number);
void delete_watchpoints(Session& s, const std::vector<int>& numbers);
void list_watchpoints(Session& s);
// At the way out: the events off, tracing off (the program runs on unwatched).
void end_observing(Session& s);
// A register of the part by name; a port's sub-register through PxADDR.
std::optional<uint8_t> read_named(Session& s, const NamedRegister& r);
void write_named(Session& s, const NamedRegister& r, uint8_t value);

}  // namespace ez8db
