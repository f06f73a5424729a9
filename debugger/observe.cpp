// What the program did: watchpoints, interrupt catchpoints, the instruction
// history and the clocks between stops.
//
// An emulator revision (revision ID bit 15 set) keeps a trace: 8-byte frames
// of every instruction with the registers it wrote, and four events that
// stop the CPU on a register access or an interrupt entry (debug wire 40h
// and a sub-command, as the maker's debug monitor sends them). There the
// watchpoints and catchpoints are events and `history` reads the frames.
// A chip without trace keeps no history; its watchpoints and catchpoints
// are kept by running the program one step at a time and looking after each
// step, as gdb's software watchpoints do. Nothing is ever put in flash.
//
// The clocks come from the debugger's 16-bit runtime counter, which every
// chip has: it counts from the moment the CPU runs until it stops and holds
// the clocks of a step after one. It does not wrap: it stops at FFFFh (Z8
// Encore! product specifications, "On-Chip Debugger Commands", Read Runtime
// Counter), so a run of 65535 clocks or more reads 65535 and a total that
// holds one reads "at least". It is read after every step and run, before
// any frame that overwrites it (the memory and register frames do), and
// the runs and steps between two stops add up.
#include <algorithm>
#include <array>
#include <cctype>

#include "debugger/disassemble.h"
#include "debugger/session.h"
#include "layer/text.h"
#include "writer/link.h"

namespace ez8db {
namespace {

constexpr uint8_t cmd_read_runtime = 0x03, cmd_trace = 0x40;
constexpr uint8_t trace_status = 0x01, trace_control = 0x02, trace_event = 0x04, trace_pointer = 0x06,
                  trace_buffer = 0x08;
// Reads get frames too: a read watchpoint names the instruction that read.
constexpr uint8_t tracing_on = 0x80 | 0x20, trace_clear = 0x01;
constexpr uint8_t event_enabled = 0x80, event_stop = 0x40, event_write = 0x01, event_read = 0x02,
                  event_interrupt = 0x04;
constexpr int event_count = 4;
constexpr int history_default = 10;
// A step of a run by steps sends and receives about 20 bytes (step, counter,
// PC, SP and the watched register): at 19200 baud (1920 bytes a second)
// that is about 100 steps a second.
constexpr int steps_per_second = 100;

using Frame = std::array<uint8_t, 8>;

void send(Chip& c, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) tibel::send_byte(c.link, b);
}
uint16_t receive_word(Chip& c) {
  uint8_t high = tibel::receive_byte(c.link);
  return uint16_t(high << 8 | tibel::receive_byte(c.link));
}

uint8_t read_trace_status(Chip& c) {
  send(c, {cmd_trace, trace_status});
  return tibel::receive_byte(c.link);
}
void write_trace_control(Chip& c, uint8_t v) { send(c, {cmd_trace, trace_control, v}); }

void write_event(Chip& c, int n, uint8_t control, uint16_t address_mask, uint16_t address, uint8_t data_mask,
                 uint8_t data, uint16_t pc_mask, uint16_t pc) {
  send(c, {cmd_trace, trace_event, uint8_t(n), control, uint8_t(address_mask >> 8), uint8_t(address_mask), data_mask,
           0x00, uint8_t(pc_mask >> 8), uint8_t(pc_mask), uint8_t(address >> 8), uint8_t(address), data, 0x00,
           uint8_t(pc >> 8), uint8_t(pc)});
}

// The last `count` frames before the write pointer, oldest first.
std::vector<Frame> last_frames(Chip& c, uint16_t count) {
  send(c, {cmd_trace, trace_pointer});
  uint16_t end = receive_word(c);
  bool wrapped = read_trace_status(c) & 0x40;
  if (!wrapped) count = std::min(count, end);
  std::vector<Frame> frames(count);
  if (count == 0) return frames;
  uint16_t from = uint16_t(end - count);
  send(c, {cmd_trace, trace_buffer, uint8_t(from >> 8), uint8_t(from), uint8_t(count >> 8), uint8_t(count)});
  for (Frame& f : frames)
    for (uint8_t& b : f) b = tibel::receive_byte(c.link);
  return frames;
}

bool time_frame(const Frame& f) { return (f[2] & 0xF0) == 0xF0; }
uint8_t cycle(const Frame& f) { return f[2] & 0xC0; }
uint8_t access(const Frame& f) { return f[2] & 0x30; }
uint16_t frame_pc(const Frame& f) { return uint16_t(f[6] << 8 | f[7]); }
uint16_t frame_address(const Frame& f) { return uint16_t((f[2] & 0x0F) << 8 | f[3]); }

// The interrupt sources in raise order (IRQ0 bit 0 is source 0): the names
// of the product specification's interrupt vector listing.
constexpr std::array<std::string_view, 24> source_names = {
    "ADC", "SPI", "I2C", "UART0TX", "UART0RX", "TIMER0", "TIMER1", "TIMER2", "PA0", "PA1", "PA2", "PA3",
    "PA4", "PA5", "PA6", "PA7", "PC0", "PC1", "PC2", "PC3", "DMA", "UART1TX", "UART1RX", "TIMER3"};
uint16_t vector_of(int source) { return uint16_t(0x0008 + 16 * (source / 8) + 2 * (7 - source % 8)); }
std::string vector_name(uint16_t vector) {
  for (int n = 0; n < 24; ++n)
    if (vector_of(n) == vector) return std::string(source_names[size_t(n)]);
  return "%" + layer::hex4_text(vector);
}

std::string value_text(uint8_t v) { return "%" + layer::hex2_text(v) + " (" + layer::decimal_text(v) + ")"; }

uint8_t read_one(Session& s, uint16_t address) {
  std::vector<uint8_t> v = read_registers(s.chip, address, 1);
  return v.empty() ? 0 : v[0];
}

std::optional<uint16_t> watched_address(Session& s, std::string_view text, std::string& why) {
  std::string upper = layer::upper_text(std::string(text));
  if (upper.size() >= 2 && upper[0] == 'R' && std::all_of(upper.begin() + 1, upper.end(), ::isdigit)) {
    int n = std::stoi(upper.substr(1));
    if (n <= 15) return working_register(s, n);
  }
  if (std::optional<NamedRegister> r = named_register(upper)) {
    if (r->port >= 0) return why = "A port's sub-register cannot be watched: it is reached through PxADDR.", std::nullopt;
    return r->address;
  }
  std::optional<int32_t> v = resolve_value(s, text, why);
  if (!v) return std::nullopt;
  if (*v < 0 || *v > 0xFFF) return why = "A register address is %000 to %FFF.", std::nullopt;
  return uint16_t(*v);
}

int free_event(const Session& s) {
  for (int n = 0; n < event_count; ++n)
    if (std::none_of(s.observing.points.begin(), s.observing.points.end(),
                     [n](const Watchpoint& w) { return w.event == n; }))
      return n;
  return -1;
}

std::string kind_name(const Watchpoint& w) {
  std::string hw = w.event >= 0 ? "Hardware " : "Software ";
  if (w.kind == 'r') return hw + "read watchpoint";
  if (w.kind == 'a') return hw + "access (read/write) watchpoint";
  return w.event >= 0 ? "Hardware watchpoint" : "Watchpoint";
}

void arm(Session& s, const Watchpoint& w) {
  if (w.event < 0) return;
  if (w.kind == 'i') {
    write_event(s.chip, w.event, event_enabled | event_stop | event_interrupt, 0, 0, 0, 0, w.address ? 0xFFFF : 0,
                w.address);
    return;
  }
  uint8_t kinds = w.kind == 'w' ? event_write : w.kind == 'r' ? event_read : event_write | event_read;
  write_event(s.chip, w.event, event_enabled | event_stop | kinds, 0x0FFF, w.address, w.value ? 0xFF : 0,
              w.value.value_or(0), 0, 0);
}

Watchpoint& add_point(Session& s, Watchpoint w) {
  w.number = s.next_breakpoint++;
  s.observing.points.push_back(w);
  arm(s, s.observing.points.back());
  return s.observing.points.back();
}

// The instruction (from the trace) that made the access the event saw.
std::optional<uint16_t> accessor(Session& s, const Watchpoint& w) {
  std::vector<Frame> frames = last_frames(s.chip, 32);
  for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
    if (time_frame(*f) || access(*f) == 0 || frame_address(*f) != w.address) continue;
    if (w.kind == 'w' && access(*f) != 0x10) continue;
    if (w.kind == 'r' && access(*f) != 0x20) continue;
    return frame_pc(*f);
  }
  return std::nullopt;
}

std::vector<std::string> watch_lines(Session& s, Watchpoint& w, std::optional<uint16_t> by, const std::string& verb) {
  ++w.hits;
  uint8_t now = read_one(s, w.address);
  std::string head = kind_name(w) + " " + layer::decimal_text(w.number) + ": " + w.expression;
  if (by) head += " " + verb + " at " + place_text(s, *by);
  std::vector<std::string> lines = {head};
  if (w.kind == 'w' && w.value && w.event >= 0) {
    // The writes between the last stop and this one did not stop the chip.
    lines.push_back("Old value at the last stop = " + value_text(w.old));
    lines.push_back("New value = " + value_text(now));
  } else if (now != w.old || w.kind == 'w') {
    lines.push_back("Old value = " + value_text(w.old));
    lines.push_back("New value = " + value_text(now));
  } else {
    lines.push_back("Value = " + value_text(now));
  }
  w.old = now;
  return lines;
}

std::string catch_head(const Watchpoint& w) {
  return "Catchpoint " + layer::decimal_text(w.number) + " (" + w.expression + "), ";
}

// The interrupt a step entered, as the vector's address; nullopt when the
// step ran an instruction. An entry pushes the PC it interrupted (nothing
// ran) and FLAGS: SP 3 lower, PC as before on the stack.
std::optional<uint16_t> entered_vector(Session& s, uint16_t from, uint16_t sp_before, uint16_t pc) {
  std::vector<uint8_t> sp = read_registers(s.chip, reg_sph, 2);
  if (sp.size() != 2 || uint16_t(sp[0] << 8 | sp[1]) != uint16_t(sp_before - 3)) return std::nullopt;
  std::vector<uint8_t> pushed = read_registers(s.chip, uint16_t((sp_before - 3) & 0xFFF), 3);
  if (pushed.size() != 3 || uint16_t(pushed[1] << 8 | pushed[2]) != from) return std::nullopt;
  std::vector<uint8_t> table = read_program(s.chip, 0x0008, 0x30);
  for (int n = 0; n < 24 && table.size() == 0x30; ++n) {
    size_t at = vector_of(n) - 0x0008;
    if (uint16_t(table[at] << 8 | table[at + 1]) == pc) return vector_of(n);
  }
  return uint16_t(0);
}

}  // namespace

void start_observing(Session& s) {
  s.observing.has_trace = s.chip.revision.high & 0x80;
  if (s.observing.has_trace) write_trace_control(s.chip, tracing_on | trace_clear);
}

void count_clocks(Session& s) {
  send(s.chip, {cmd_read_runtime});
  uint16_t clocks = receive_word(s.chip);
  if (s.chip.link.failed()) return;
  s.observing.clocks_since_stop += clocks;
  s.observing.clocks_total += clocks;
  if (clocks == 0xFFFF) s.observing.saturated = s.observing.total_saturated = true;
}

void note_stop(Session& s) {
  Observing& o = s.observing;
  o.clocks_last = o.clocks_since_stop;
  o.last_saturated = o.saturated;
  o.clocks_since_stop = 0;
  o.saturated = false;
  for (Watchpoint& w : o.points)
    if (w.kind != 'i') w.old = read_one(s, w.address);
}

bool prepare_run(Session& s) {
  bool hardware = std::any_of(s.observing.points.begin(), s.observing.points.end(),
                              [](const Watchpoint& w) { return w.event >= 0; });
  if (hardware) write_trace_control(s.chip, tracing_on);  // clears the events' matches
  return std::any_of(s.observing.points.begin(), s.observing.points.end(),
                     [](const Watchpoint& w) { return w.event < 0; });
}

std::vector<std::string> observed_stop(Session& s, uint16_t pc) {
  if (!s.observing.has_trace || s.observing.points.empty()) return {};
  uint8_t matched = read_trace_status(s.chip) & 0x0F;
  for (Watchpoint& w : s.observing.points) {
    if (w.event < 0 || !(matched & (1 << w.event))) continue;
    if (w.kind == 'i') {
      ++w.hits;
      return {catch_head(w) + place_text(s, pc)};
    }
    std::vector<std::string> lines = watch_lines(s, w, accessor(s, w), w.kind == 'w' ? "written" : "accessed");
    lines.push_back(place_text(s, pc));
    return lines;
  }
  return {};
}

std::vector<std::string> stepped_observation(Session& s, uint16_t from, uint16_t sp_before, uint16_t pc) {
  std::optional<uint16_t> vector;
  bool vector_read = false;
  for (Watchpoint& w : s.observing.points) {
    if (w.event >= 0) continue;
    if (w.kind == 'i') {
      if (!vector_read) vector = entered_vector(s, from, sp_before, pc), vector_read = true;
      if (!vector || (w.address && *vector != w.address)) continue;
      ++w.hits;
      return {catch_head(w) + place_text(s, pc)};
    }
    uint8_t now = read_one(s, w.address);
    if (now == w.old || (w.value && now != *w.value)) {
      w.old = now;
      continue;
    }
    std::vector<std::string> lines = watch_lines(s, w, from, "written");
    lines.push_back(place_text(s, pc));
    return lines;
  }
  return {};
}

void watch_command(Session& s, std::string_view args, char kind) {
  if (!need_stopped(s)) return;
  std::string text(args);
  std::optional<uint8_t> value;
  if (size_t eq = text.find("=="); eq != std::string::npos) {
    std::string why, given(text.substr(eq + 2));
    given.erase(0, given.find_first_not_of(' '));
    std::optional<int32_t> v = resolve_value(s, given, why);
    if (!v || *v < 0 || *v > 255) return s.say("\"" + given + "\" is no byte value.");
    value = uint8_t(*v);
    text.resize(eq);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return s.say("Watch what? A register (R3, %23), a part's register (PAOUT) or a label.");
  std::string why;
  std::optional<uint16_t> address = watched_address(s, text, why);
  if (!address) return s.say(why);
  if (!s.observing.has_trace && kind != 'w')
    return s.say("This chip has no trace (its revision ID lacks bit 15): only writes can be watched, by stepping.");
  Watchpoint w{0, kind, *address, std::string(args), value, read_one(s, *address)};
  if (s.observing.has_trace) {
    w.event = free_event(s);
    if (w.event < 0) return s.say("The chip's trace has four events, all in use: delete a watchpoint or catchpoint.");
  }
  const Watchpoint& made = add_point(s, w);
  std::string line = kind_name(made) + " " + layer::decimal_text(made.number) + ": " + made.expression;
  if (made.event < 0)
    line += " (the chip has no trace: continue now steps the program, about " + layer::decimal_text(steps_per_second) +
            " instructions a second at 19200 baud)";
  s.say(line);
}

void catch_command(Session& s, std::string_view args) {
  if (!need_stopped(s)) return;
  std::string upper = layer::upper_text(std::string(args));
  if (!upper.starts_with("INTERRUPT")) return s.say("catch takes \"interrupt [SOURCE]\".");
  std::string source = upper.substr(9);
  source.erase(0, source.find_first_not_of(' '));
  Watchpoint w;
  w.kind = 'i';
  w.expression = "interrupt";
  if (!source.empty()) {
    auto named = std::find(source_names.begin(), source_names.end(), source);
    if (named == source_names.end())
      return s.say("No interrupt source " + source + ": TIMER0-TIMER3, UART0RX, UART0TX, UART1RX, UART1TX, I2C, "
                   "SPI, ADC, DMA, PA0-PA7, PC0-PC3.");
    w.address = vector_of(int(named - source_names.begin()));
    w.expression += " " + source;
  }
  if (s.observing.has_trace) {
    w.event = free_event(s);
    if (w.event < 0) return s.say("The chip's trace has four events, all in use: delete a watchpoint or catchpoint.");
  }
  const Watchpoint& made = add_point(s, w);
  std::string line = "Catchpoint " + layer::decimal_text(made.number) + " (" + made.expression + ")";
  if (made.event < 0)
    line += " (the chip has no trace: continue now steps the program, about " + layer::decimal_text(steps_per_second) +
            " instructions a second at 19200 baud)";
  s.say(line);
}

void history_command(Session& s, std::string_view args) {
  if (!need_stopped(s)) return;
  if (!s.observing.has_trace)
    return s.say("The chip keeps no history: its debugger has no trace (an emulator revision, ID bit 15 set, has one).");
  int n = history_default;
  if (!args.empty()) {
    std::string why;
    std::optional<int32_t> v = resolve_value(s, args, why);
    if (!v || *v < 1 || *v > 4096) return s.say("\"" + std::string(args) + "\" is no count of instructions (1-4096).");
    n = *v;
  }
  std::vector<Frame> frames = last_frames(s.chip, uint16_t(std::min(65535, n * 8 + 8)));
  struct Entry {
    Frame head;
    std::string wrote;
  };
  std::vector<Entry> entries;
  for (const Frame& f : frames) {
    if (time_frame(f)) continue;
    if (cycle(f) != 0) entries.push_back({f, ""});
    else if (entries.empty()) continue;  // the rest of an instruction cut off
    if (access(f) == 0x10)
      entries.back().wrote += std::string(entries.back().wrote.empty() ? "" : ", ") + "%" +
                              layer::hex4_text(frame_address(f)).substr(1) + "=%" + layer::hex2_text(f[4]);
  }
  if (entries.empty()) return s.say("No instructions in the trace yet.");
  size_t first = entries.size() > size_t(n) ? entries.size() - size_t(n) : 0;
  for (size_t i = first; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    std::string line = cycle(e.head) == 0x80 ? "interrupt " + vector_name(frame_pc(e.head)) + " (vector %" +
                                                   layer::hex4_text(frame_pc(e.head)) + ")"
                                             : place_text(s, frame_pc(e.head));
    if (!e.wrote.empty()) line += "\twrote " + e.wrote;
    s.say(line);
  }
}

std::string stop_clocks_text(const Session& s) {
  const Observing& o = s.observing;
  return std::string("(") + (o.last_saturated ? "at least " : "") + layer::unsigned_decimal_text(o.clocks_last) +
         (o.clocks_last == 1 ? " clock" : " clocks") + " since the last stop)";
}

void info_cycles(Session& s) {
  const Observing& o = s.observing;
  std::string at_least_last = o.last_saturated ? "at least " : "";
  std::string at_least_all = o.total_saturated ? "at least " : "";
  s.say("Between the last two stops: " + at_least_last + layer::unsigned_decimal_text(o.clocks_last) + " clocks.");
  s.say("Since the session began: " + at_least_all + std::to_string(o.clocks_total) +
        " clocks (the runtime counter stops at 65535 in a run: longer runs count as 65535).");
}

// Undoing an instruction needs what it overwrote; the trace's frames hold
// the values written, not the ones before, and the chip cannot run
// backwards, so there is nothing to step back with.
void reverse_stepi(Session& s) {
  s.say("reverse-stepi cannot work here: the trace records what each instruction wrote, not what it overwrote, "
        "so no step can be undone. \"history\" shows the instructions that led here.");
}

bool is_watchpoint(const Session& s, int number) {
  return std::any_of(s.observing.points.begin(), s.observing.points.end(),
                     [number](const Watchpoint& w) { return w.number == number; });
}

void delete_watchpoints(Session& s, const std::vector<int>& numbers) {
  for (const Watchpoint& w : s.observing.points) {
    if (std::find(numbers.begin(), numbers.end(), w.number) == numbers.end() || w.event < 0) continue;
    write_event(s.chip, w.event, 0, 0, 0, 0, 0, 0, 0);
  }
  std::erase_if(s.observing.points, [&](const Watchpoint& w) {
    return std::find(numbers.begin(), numbers.end(), w.number) != numbers.end();
  });
}

void list_watchpoints(Session& s) {
  for (const Watchpoint& w : s.observing.points) {
    std::string line = layer::decimal_text(w.number);
    line.resize(5, ' ');
    std::string type = w.kind == 'i' ? "catchpoint" : w.kind == 'r' ? "rwatchpoint" : w.kind == 'a' ? "awatchpoint" : "watchpoint";
    type.resize(13, ' ');
    std::string address = w.kind == 'i' ? (w.address ? "%" + layer::hex4_text(w.address) : "") : "%" + layer::hex4_text(w.address).substr(1) + " ";
    address.resize(9, ' ');
    line += type + address + w.expression + (w.event >= 0 ? "" : " (by stepping)");
    if (w.hits) line += "  (hit " + std::to_string(w.hits) + (w.hits == 1 ? " time)" : " times)");
    s.say(line);
  }
}

void end_observing(Session& s) {
  std::vector<int> all;
  for (const Watchpoint& w : s.observing.points) all.push_back(w.number);
  delete_watchpoints(s, all);
  if (s.observing.has_trace) write_trace_control(s.chip, 0);
}

}  // namespace ez8db
