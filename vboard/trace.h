// The trace of an emulator revision (revision ID bit 15 set): a ring of
// 8-byte frames the CPU writes while tracing is on, four events that match
// register accesses, and the debug wire's trace commands (40h and a
// sub-command) that read and set them.
//
// Use: the chip runs the CPU through trace_run()/trace_step() instead of
// ez8::run()/step() while trace_watching() says so (tracing on or an event
// armed); otherwise nothing here runs and the CPU keeps its plain loop.
// While the trace only records (no event armed, no time frames) the CPU's
// observed loop writes the frames into the ring itself (vboard/cpu/frames.h)
// with no call per instruction; events and time frames take on_instruction.
//
//   Trace t = make_trace();
//   trace_command(t, {0x02, 0x80});          // trace control: tracing on
//   trace_run(t, cpu, until);                // frames are written
//   std::string frames = trace_command(t, {0x08, 0x00, 0x00, 0x00, 0x10});
//
// Frames (8 bytes), as the maker's monitor decodes them:
//   0-1  SP (SPH, SPL) after the instruction
//   2    bits 7-6 cycle: 01 instruction (PC frame), 10 interrupt entry,
//        00 a further access of the same instruction; bits 5-4 access:
//        01 register write, 10 register read, 00 none; bits 3-0 address
//        bits 11-8.  F0h-FFh: a time frame.
//   3    register address bits 7-0     4  register data
//   5    FLAGS after the instruction   6-7 PC of the instruction (of an
//        interrupt entry: the vector's address)
//   A time frame holds the chip clock's low 32 bits in bytes 4-7, high first.
// The bits of the control, status and event registers: vboard/cpu/choices.md,
// "Trace of an emulator revision".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vboard/cpu/cpu.h"

namespace vboard {

// Trace control bits.
inline constexpr uint8_t trace_on = 0x80;
inline constexpr uint8_t trace_time_frames = 0x40;
inline constexpr uint8_t trace_reads = 0x20;
inline constexpr uint8_t trace_clear = 0x01;
// Trace status bits: tracing, the ring wrapped; bits 3-0 the events that
// matched since the control register was last written.
inline constexpr uint8_t trace_status_on = 0x80;
inline constexpr uint8_t trace_status_wrapped = 0x40;
// Event control bits; bits 1-0 what it matches (00 an instruction, 01 a
// register write, 10 a register read, 11 either access); bit 2 only
// interrupt entries (their PC: the vector's address).
inline constexpr uint8_t event_enabled = 0x80;
inline constexpr uint8_t event_stop_cpu = 0x40;
inline constexpr uint8_t event_start_trace = 0x20;
inline constexpr uint8_t event_stop_trace = 0x10;
inline constexpr uint8_t event_on_write = 0x01;
inline constexpr uint8_t event_on_read = 0x02;
inline constexpr uint8_t event_on_interrupt = 0x04;  // only interrupt entries match

struct TraceMatch {
  uint16_t address = 0;  // register address (12 bits)
  uint8_t data = 0;
  uint8_t flags = 0;
  uint16_t pc = 0;
};
// A bit set in the mask must equal the same bit of the value.
struct TraceEvent {
  uint8_t control = 0;
  TraceMatch mask, value;
};

using TraceFrame = std::array<uint8_t, 8>;

struct Trace {
  bool present = false;            // an emulator revision
  uint8_t control = 0;
  uint8_t matched = 0;             // status bits 3-0
  std::array<TraceEvent, 4> events{};
  std::vector<TraceFrame> frames;  // 65536 once present
  ez8::FrameRing ring;             // over frames: the write pointer, wrapped
  bool stop_requested = false;     // an event asked the CPU to stop
  // Kept by attach_trace from the registers: reads are kept (framed or
  // matched), some event is enabled.
  bool keep_reads = false;
  bool armed = false;
  ez8::Cpu* cpu = nullptr;         // the CPU it listens to (attach_trace)
};

inline constexpr size_t trace_frames = 65536;

Trace make_trace(bool present);
// Tracing on, or an event that can act: the CPU runs through this file.
bool trace_watching(const Trace& t);
// Lets the trace listen to the CPU's accesses while it watches (and stop
// listening when it no longer does); call after the trace registers change
// and after the chip moved.
void attach_trace(Trace& t, ez8::Cpu& cpu);

// One ez8::step() with its frames and events.
ez8::StepResult trace_step(Trace& t, ez8::Cpu& cpu);
// ez8::run() with frames and events: returns pc_breakpoint when an event
// asked the CPU to stop after the last instruction.
ez8::StepResult trace_run(Trace& t, ez8::Cpu& cpu, uint64_t until);

// The bytes after 40h: how many the sub-command takes (1 while only the
// sub-command is known), and the answer once they are all in.
int trace_command_length(std::span<const uint8_t> have);
std::string trace_command(Trace& t, ez8::Cpu& cpu, std::span<const uint8_t> command);

}  // namespace vboard
