// The stack as gdb shows it: backtrace (bt, where), frame N, up, down and
// info frame.
//
// The eZ8 keeps no frame pointer, so the walk reads the register file from
// SP up to the stack's top and takes as a return address each word that
// points just past a CALL (CALL DA, D6h, or CALL @rr, D4h): what CALL
// pushed, high byte at the lower address (eZ8 CPU user manual, "CALL").
// Inside a routine that ends in IRET the next frame is the interrupt's
// three bytes, FLAGS below the PC's high and low byte ("IRET";
// Z8 Encore! product specification, "Interrupt Controller": the PC's low
// byte is pushed first, then its high byte, then FLAGS). Bytes between
// frames are what PUSH left; a pushed pair that happens to point past a
// CALL reads as a return address, and the listing limits that: only a
// CALL of the listing's program counts. The top is the value the program
// loads into SPH and SPL, when the listing shows it.
#include <algorithm>

#include "debugger/session.h"
#include "layer/text.h"

namespace ez8db {
namespace {

constexpr uint16_t control_registers = 0xF00;  // never read as stack: a read may act
constexpr int walk_without_top = 64;           // bytes read when the top is unknown
constexpr int most_frames = 32;
constexpr uint8_t call_direct = 0xD6;
constexpr uint8_t call_indirect = 0xD4;
constexpr uint8_t opcode_ret = 0xAF;
constexpr uint8_t opcode_iret = 0xBF;

struct Frame {
  uint16_t pc = 0;          // where this frame is: the PC, a CALL, an interrupted instruction
  uint16_t resumes = 0;     // where the program goes on in it
  uint16_t saved_at = 0;    // register file address of what this frame's return saved (0: frame 0)
  bool interrupt = false;
  uint8_t flags = 0;
};

// The instruction that starts at address (the listing's line), or without
// a listing the first byte read from flash.
const ListingLine* code_line(Session& s, uint16_t address) {
  const ListingLine* line = line_at(s.listing, address);
  return line && line->address == address && !line->code.empty() ? line : nullptr;
}

// The address of the CALL that returns to `back`; nullopt when none ends there.
std::optional<uint16_t> call_before(Session& s, uint16_t back) {
  if (back < 2) return std::nullopt;
  if (!s.listing.lines.empty()) {
    const ListingLine* line = line_at(s.listing, static_cast<uint16_t>(back - 1));
    if (!line || line->code.empty() || line->address + line->code.size() != back) return std::nullopt;
    if (line->code[0] != call_direct && line->code[0] != call_indirect) return std::nullopt;
    return line->address;
  }
  std::vector<uint8_t> before = program_bytes(s, static_cast<uint16_t>(back - 3), 3);
  if (before.size() == 3 && before[0] == call_direct) return static_cast<uint16_t>(back - 3);
  if (before.size() == 3 && before[1] == call_indirect) return static_cast<uint16_t>(back - 2);
  return std::nullopt;
}

// True when the routine holding pc ends in IRET: its label's lines up to
// the first RET or IRET.
bool in_interrupt_routine(Session& s, uint16_t pc) {
  const ListingLine* here = line_at(s.listing, pc);
  if (!here) return false;
  uint16_t start = 0;
  for (const Label& l : s.listing.labels) {
    if (l.code && l.value <= pc && l.value >= start) start = l.value;
  }
  for (const ListingLine& line : s.listing.lines) {
    if (!line.has_code || line.code.empty() || line.address < start) continue;
    if (line.code[0] == opcode_ret) return false;
    if (line.code[0] == opcode_iret) return true;
  }
  return false;
}

// The immediate value a LD/LDX of the listing writes to a register, or -1.
int32_t loaded_value(Session& s, uint16_t reg) {
  for (const ListingLine& line : s.listing.lines) {
    SourceFields f = split_source(line.source);
    if (f.mnemonic != "LD" && f.mnemonic != "LDX") continue;
    std::string why;
    std::optional<int32_t> dst = resolve_value(s, f.operand, why);
    if (!dst || (*dst & 0xFFF) != reg) continue;
    std::string text = line.source.substr(0, line.source.find('\''));
    size_t hash = text.find('#');
    if (hash == std::string::npos) continue;
    size_t end = text.find_first_of(" \t,;", hash);
    std::optional<int32_t> v = resolve_value(s, text.substr(hash + 1, end - hash - 1), why);
    if (v) return *v & 0xFF;
  }
  return -1;
}

uint16_t stack_top(Session& s, uint16_t sp) {
  int32_t high = loaded_value(s, reg_sph), low = loaded_value(s, reg_sph + 1);
  uint32_t top = high >= 0 && low >= 0 ? static_cast<uint32_t>((high << 8 | low) & 0xFFF) : sp + walk_without_top;
  if (top == 0) top = 0x1000;  // SP 000h: the first push goes to FFFh
  return static_cast<uint16_t>(std::min<uint32_t>(top, control_registers));
}

std::vector<Frame> walk(Session& s) {
  std::vector<Frame> frames;
  uint16_t pc = read_pc(s.chip);
  std::vector<uint8_t> sp_bytes = read_registers(s.chip, reg_sph, 2);
  if (s.chip.link.failed() || sp_bytes.size() != 2) return frames;
  frames.push_back({pc, pc, 0, false, 0});
  uint16_t sp = static_cast<uint16_t>((sp_bytes[0] << 8 | sp_bytes[1]) & 0xFFF);
  uint16_t top = stack_top(s, sp);
  if (sp >= top) return frames;
  std::vector<uint8_t> stack = read_registers(s.chip, sp, static_cast<uint16_t>(top - sp));
  if (s.chip.link.failed()) return frames;
  auto word = [&](size_t i) { return static_cast<uint16_t>(stack[i] << 8 | stack[i + 1]); };
  size_t p = 0;
  while (static_cast<int>(frames.size()) < most_frames) {
    bool interrupted = in_interrupt_routine(s, frames.back().resumes);
    bool found = false;
    for (size_t q = p; q + (interrupted ? 3 : 2) <= stack.size() && !found; ++q) {
      if (interrupted && code_line(s, word(q + 1))) {
        frames.push_back({word(q + 1), word(q + 1), static_cast<uint16_t>(sp + q), true, stack[q]});
        p = q + 3, found = true;
      } else if (std::optional<uint16_t> call = interrupted ? std::nullopt : call_before(s, word(q))) {
        frames.push_back({*call, word(q), static_cast<uint16_t>(sp + q), false, 0});
        p = q + 2, found = true;
      }
    }
    if (!found) break;
  }
  return frames;
}

std::string frame_line(Session& s, const std::vector<Frame>& frames, size_t level) {
  const Frame& f = frames[level];
  std::string head = "#" + std::to_string(level) + "  ";
  if (f.interrupt)
    head += "<interrupt, FLAGS %" + layer::hex2_text(f.flags) + " " + flag_letters(f.flags) + "> ";
  return head + (level == 0 ? stop_place(s, f.pc) : place_text(s, f.pc));
}

// The frames, or none (said) when the chip cannot be read.
std::vector<Frame> frames_now(Session& s) {
  if (!need_stopped(s)) return {};
  std::vector<Frame> frames = walk(s);
  report_fault(s);
  return frames;
}

void select_frame(Session& s, int level) {
  std::vector<Frame> frames = frames_now(s);
  if (frames.empty()) return;
  int last = static_cast<int>(frames.size()) - 1;
  if (level < 0) return s.say("Bottom (innermost) frame selected; you cannot go down.");
  if (level > last) {
    if (s.frame == last) return s.say("Initial frame selected; you cannot go up.");
    level = last;
  }
  s.frame = level;
  s.say(frame_line(s, frames, static_cast<size_t>(level)));
}

int level_count(Session& s, std::string_view args, int otherwise) {
  if (args.empty()) return otherwise;
  std::string why;
  std::optional<int32_t> n = resolve_value(s, args, why);
  if (!n || *n < 0) return s.say("\"" + std::string(args) + "\" is no frame number."), -1;
  return *n;
}

}  // namespace

void backtrace_command(Session& s, std::string_view args) {
  std::vector<Frame> frames = frames_now(s);
  int limit = level_count(s, args, most_frames);
  if (limit < 0) return;
  for (size_t i = 0; i < frames.size() && static_cast<int>(i) < limit; ++i) s.say(frame_line(s, frames, i));
  if (static_cast<int>(frames.size()) > limit) s.say("(More stack frames follow...)");
}

void frame_command(Session& s, std::string_view args) {
  int level = level_count(s, args, s.frame);
  if (level >= 0) select_frame(s, level);
}

void up_command(Session& s, std::string_view args, int direction) {
  int n = level_count(s, args, 1);
  if (n >= 0) select_frame(s, s.frame + direction * n);
}

void info_frame(Session& s) {
  std::vector<Frame> frames = frames_now(s);
  if (frames.empty()) return;
  size_t level = std::min<size_t>(static_cast<size_t>(s.frame), frames.size() - 1);
  const Frame& f = frames[level];
  s.say("Stack level " + std::to_string(level) + ", " + place_text(s, f.pc));
  if (level + 1 < frames.size()) {
    const Frame& back = frames[level + 1];
    std::string saved = "%" + layer::hex4_text(back.saved_at).substr(1);
    if (back.interrupt)
      s.say(" an interrupt: IRET returns to %" + layer::hex4_text(back.resumes) + " with FLAGS %" +
            layer::hex2_text(back.flags) + " " + flag_letters(back.flags) + " (saved at " + saved + ")");
    else
      s.say(" returns to %" + layer::hex4_text(back.resumes) + " " + label_offset(s.listing, back.resumes) +
            " (saved at " + saved + "), caller frame " + std::to_string(level + 1));
  } else {
    s.say(" outermost frame: no return address above it on the stack");
  }
  if (level > 0) s.say(std::string(f.interrupt ? " interrupted by" : " called") + " frame " + std::to_string(level - 1));
}

}  // namespace ez8db
