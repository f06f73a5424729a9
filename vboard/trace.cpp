// The emulator revision's trace: frames from each instruction's accesses,
// the four events, and the trace commands of the debug wire.
#include "vboard/trace.h"

#include <algorithm>

#include "vboard/cpu/frames.h"

namespace vboard {
namespace {

// Trace sub-commands (after the debug wire's 40h).
constexpr uint8_t read_status = 0x01, write_control = 0x02, read_control = 0x03;
constexpr uint8_t write_event = 0x04, read_event = 0x05, read_pointer = 0x06, read_buffer = 0x08;
constexpr int event_bytes = 13;  // control, mask, value (6 bytes each)

constexpr uint8_t time_frame = 0xF0;

void put(Trace& t, const TraceFrame& frame) {
  t.frames[t.ring.next] = frame;
  if (++t.ring.next == 0) t.ring.wrapped = true;
}

bool matches(const TraceEvent& e, uint16_t address, uint8_t data, uint8_t flags, uint16_t pc) {
  return ((address ^ e.value.address) & e.mask.address & 0xFFF) == 0 && ((data ^ e.value.data) & e.mask.data) == 0 &&
         ((flags ^ e.value.flags) & e.mask.flags) == 0 && ((pc ^ e.value.pc) & e.mask.pc) == 0;
}

// What an event does when it matches: status bit, tracing on or off, a stop.
void fire(Trace& t, int n) {
  const TraceEvent& e = t.events[size_t(n)];
  t.matched |= uint8_t(1 << n);
  if (e.control & event_start_trace) t.control |= trace_on;
  if (e.control & event_stop_trace) t.control &= uint8_t(~trace_on);
  if (e.control & event_stop_cpu) t.stop_requested = true;
}

void check_events(Trace& t, const ez8::Cpu& cpu, uint16_t pc, uint8_t flags, bool interrupt) {
  if (!t.armed) return;
  for (int n = 0; n < 4; ++n) {
    const TraceEvent& e = t.events[size_t(n)];
    if (!(e.control & event_enabled)) continue;
    if ((e.control & event_on_interrupt) && !interrupt) continue;
    uint8_t kinds = e.control & (event_on_write | event_on_read);
    bool hit = false;
    if (kinds == 0) hit = matches({e.control, {0, 0, e.mask.flags, e.mask.pc}, e.value}, 0, 0, flags, pc);
    for (int i = 0; i < cpu.access_count && !hit; ++i) {
      const ez8::Cpu::Access& a = cpu.accesses[size_t(i)];
      bool kind = a.write() ? (kinds & event_on_write) : (kinds & event_on_read);
      hit = kind && matches(e, a.address(), a.value(), flags, pc);
    }
    if (hit) fire(t, n);
  }
}

// The frames of one instruction (or interrupt entry): a time frame if
// asked, then the PC frame with the first access, one frame for each
// further access.
void write_frames(Trace& t, const ez8::Cpu& cpu, uint64_t started, bool interrupt, uint16_t pc) {
  if (t.control & trace_time_frames) {
    auto c = uint32_t(started);
    put(t, {0, 0, time_frame, 0, uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  ez8::write_frames(t.ring, cpu, pc, interrupt, t.control & trace_reads);
}

// After each instruction or interrupt entry of a CPU the trace watches
// with events or time frames (otherwise the CPU writes the frames itself):
// the events, then the frames; an event that stops the CPU ends the run.
void on_instruction(void* context, uint16_t pc, uint64_t began, bool interrupt) {
  Trace& t = *static_cast<Trace*>(context);
  ez8::Cpu& cpu = *t.cpu;
  check_events(t, cpu, pc, cpu.regs[ez8::reg_flags], interrupt);
  if (t.control & trace_on) write_frames(t, cpu, began, interrupt, pc);
  cpu.access_count = 0;
  if (t.stop_requested) ez8::end_run(cpu);
}

uint16_t word(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

TraceMatch match_from(std::span<const uint8_t> b) {
  return {uint16_t(word(b, 0) & 0xFFF), b[2], b[3], word(b, 4)};
}

void append_match(std::string& out, const TraceMatch& m) {
  for (uint8_t v : {uint8_t(m.address >> 8), uint8_t(m.address), m.data, m.flags, uint8_t(m.pc >> 8), uint8_t(m.pc)})
    out += char(v);
}

std::string read_frames(const Trace& t, uint16_t from, uint32_t count) {
  std::string out;
  out.reserve(size_t(count) * 8);
  for (uint32_t i = 0; i < count; ++i) {
    const TraceFrame& f = t.frames[uint16_t(from + i)];
    out.append(reinterpret_cast<const char*>(f.data()), f.size());
  }
  return out;
}

}  // namespace

Trace make_trace(bool present) {
  Trace t;
  t.present = present;
  if (present) t.frames.assign(trace_frames, TraceFrame{});
  return t;
}

bool trace_watching(const Trace& t) {
  if (!t.present) return false;
  if (t.control & trace_on) return true;
  return std::any_of(t.events.begin(), t.events.end(), [](const TraceEvent& e) {
    return (e.control & event_enabled) && (e.control & (event_stop_cpu | event_start_trace | event_stop_trace));
  });
}

void attach_trace(Trace& t, ez8::Cpu& cpu) {
  t.armed = std::any_of(t.events.begin(), t.events.end(), [](const TraceEvent& e) { return e.control & event_enabled; });
  t.keep_reads = (t.control & trace_reads) ||
                 std::any_of(t.events.begin(), t.events.end(), [](const TraceEvent& e) {
                   return (e.control & event_enabled) && (e.control & event_on_read);
                 });
  t.cpu = &cpu;
  t.ring.frames = t.frames.data();  // the trace may have moved
  bool on = trace_watching(t);
  ez8::listen_accesses(cpu, on, t.keep_reads, on ? on_instruction : nullptr, &t);
  // Only recording: every kept access is framed, and nothing needs a call.
  if (on && !t.armed && !(t.control & trace_time_frames)) cpu.frame_ring = &t.ring;
}

ez8::StepResult trace_step(Trace& t, ez8::Cpu& cpu) {
  cpu.access_count = 0;  // what the debugger's frames read in the meantime
  ez8::StepResult r = ez8::step(cpu);
  t.stop_requested = false;
  return r;
}

ez8::StepResult trace_run(Trace& t, ez8::Cpu& cpu, uint64_t until) {
  cpu.access_count = 0;
  ez8::StepResult r = ez8::run_observed(cpu, until);
  if (t.stop_requested && r.event == ez8::StepEvent::none) r.event = ez8::StepEvent::pc_breakpoint;
  t.stop_requested = false;
  return r;
}

int trace_command_length(std::span<const uint8_t> have) {
  if (have.empty()) return 1;
  switch (have[0]) {
    case write_control: case read_event: return 2;
    case write_event: return 2 + event_bytes;
    case read_buffer: return 5;
    default: return 1;
  }
}

std::string trace_command(Trace& t, ez8::Cpu& cpu, std::span<const uint8_t> c) {
  std::string out;
  switch (c[0]) {
    case read_status:
      return std::string(1, char(((t.control & trace_on) ? trace_status_on : 0) |
                                 (t.ring.wrapped ? trace_status_wrapped : 0) | t.matched));
    case write_control:
      t.control = uint8_t(c[1] & ~trace_clear);
      t.matched = 0;
      if (c[1] & trace_clear) {
        t.ring.next = 0;
        t.ring.wrapped = false;
      }
      break;
    case read_control: return std::string(1, char(t.control));
    case write_event: {
      if (c[1] > 3) break;
      TraceEvent& e = t.events[c[1]];
      e.control = c[2];
      e.mask = match_from(c.subspan(3, 6));
      e.value = match_from(c.subspan(9, 6));
      break;
    }
    case read_event: {
      const TraceEvent& e = t.events[c[1] & 3];
      out += char(e.control);
      append_match(out, e.mask);
      append_match(out, e.value);
      return out;
    }
    case read_pointer: return {char(t.ring.next >> 8), char(t.ring.next & 0xFF)};
    case read_buffer: {
      uint32_t count = word(c, 3) ? word(c, 3) : 65536;
      return read_frames(t, word(c, 1), count);
    }
    default: break;
  }
  attach_trace(t, cpu);
  return out;
}

}  // namespace vboard
