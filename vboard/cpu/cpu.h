// The eZ8 CPU of the Z8 Encore! as plain data and free functions: the
// register file, program memory reached through a pointer, the interrupt
// controller, and one instruction per step().
//
// Use: make a Cpu, point cpu.program at the chip's 64 KB flash, map the
// peripherals' register ranges with map_io(), then reset() and step() (or run()
// up to the next peripheral event). The CPU never prints and never fails:
// what the chip must decide (a BRK, HALT, STOP, WDT, an undefined opcode)
// comes back as the StepEvent of the step.
//
//   Cpu cpu;
//   cpu.program = flash.data();
//   reset(cpu);
//   while (step(cpu).event == StepEvent::none) {}
//
// Addresses are the chip's: 12-bit register addresses (000h-FFFh), 16-bit
// program addresses. Registers F00h-FFFh go through the io map; the
// interrupt controller (FC0h-FCFh) and FLAGS, RP, SPH, SPL (FFCh-FFFh) are
// the CPU's own and live in cpu.regs. Every choice made where the manuals
// are silent is listed in vboard/cpu/choices.md.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vboard::ez8 {

// Control registers (eZ8 CPU User Manual, "Register File"; Z8 Encore!
// 64K Series Product Specification, "Register File Address Map").
inline constexpr uint16_t reg_flags = 0xFFC, reg_rp = 0xFFD, reg_sph = 0xFFE, reg_spl = 0xFFF;
// Interrupt controller (product specification, "Interrupt Controller").
inline constexpr uint16_t reg_irq0 = 0xFC0, reg_irq0enh = 0xFC1, reg_irq0enl = 0xFC2;
inline constexpr uint16_t reg_irq1 = 0xFC3, reg_irq1enh = 0xFC4, reg_irq1enl = 0xFC5;
inline constexpr uint16_t reg_irq2 = 0xFC6, reg_irq2enh = 0xFC7, reg_irq2enl = 0xFC8;
inline constexpr uint16_t reg_irqes = 0xFCD, reg_irqps = 0xFCE, reg_irqctl = 0xFCF;
inline constexpr uint8_t irqctl_irqe = 0x80;  // master interrupt enable

// FLAGS bits, most significant first: C Z S V D H F2 F1.
inline constexpr uint8_t flag_c = 0x80, flag_z = 0x40, flag_s = 0x20, flag_v = 0x10;
inline constexpr uint8_t flag_d = 0x08, flag_h = 0x04, flag_f2 = 0x02, flag_f1 = 0x01;

// Program memory vectors (product specification, "Interrupt Vector Listing").
inline constexpr uint16_t vector_reset = 0x0002, vector_watchdog = 0x0004;
inline constexpr uint16_t vector_illegal = 0x0006;
// Vector of interrupt source n (0-23, as raise_interrupt numbers them).
uint16_t interrupt_vector(int source);

// One range of the register file (inside F00h-FFFh) routed to a peripheral
// or to the flash controller: the one range type of the chip's I/O map.
// ends_run: a write may bring the owner's next event closer, so the CPU's
// run() returns after the instruction and the chip's scheduler looks again.
struct IoRange {
  uint16_t first, last;  // inclusive 12-bit addresses
  void* context;
  uint8_t (*read)(void* context, uint16_t address);
  void (*write)(void* context, uint16_t address, uint8_t value);
  bool ends_run = false;
  // What a read would give, without its side effects (a flag it clears, a
  // byte it latches): for whatever only looks. Null: shown as 00h.
  uint8_t (*peek)(const void* context, uint16_t address) = nullptr;
};

// F00h-FFFh as one table of 256 entries, one per register: an access costs
// one index, whatever the number of ranges. Plain data (indexes, not
// pointers), so a copied Cpu keeps a working map.
struct IoMap {
  std::vector<IoRange> ranges;
  std::array<uint8_t, 256> entry{};  // 0: unrouted (cpu.regs), else 1 + index into ranges
};

enum class RunState { running, halted, stopped };  // HALT / STOP
enum class StepEvent {
  none,
  breakpoint,        // BRK: PC left on it; the caller decides (see step)
  halt,              // HALT executed, or step() on a halted CPU with nothing to wake it
  stop,              // STOP executed, or step() on a stopped CPU
  undefined_opcode,  // the illegal-instruction trap was taken
  watchdog,          // WDT executed: the chip refreshes its watchdog timer
  pc_breakpoint,     // run() reached cpu.break_at; nothing executed there
};
struct StepResult {
  int cycles;  // system clocks this step took (also added to cpu.cycles)
  StepEvent event;
};

// The frame ring of an emulator's trace: 65536 frames of 8 bytes (laid out
// in vboard/trace.h), written at `next`, which wraps to 0.
struct FrameRing {
  std::array<uint8_t, 8>* frames = nullptr;
  uint16_t next = 0;     // the next frame's index
  bool wrapped = false;  // next has wrapped since the ring was emptied
};

struct Cpu {
  std::array<uint8_t, 4096> regs{};  // register file; unrouted addresses live here
  IoMap io;                          // F00h-FFFh: peripherals, flash controller
  uint8_t* program = nullptr;        // 64 KB program memory: fetch reads it
  void* program_context = nullptr;
  // LDC/LDCI reads: when set, they go here (the flash controller may map its
  // information area in); otherwise they read program[].
  uint8_t (*program_read)(void* context, uint16_t address) = nullptr;
  // LDC/LDCI writes go here (the flash controller decides); dropped when null.
  void (*program_write)(void* context, uint16_t address, uint8_t value) = nullptr;
  uint16_t pc = 0;
  uint64_t cycles = 0;               // chip time in system clocks since power-on
  RunState state = RunState::running;
  // run() returns once cycles reaches this; a peripheral whose register
  // write changes its next event lowers it with end_run().
  uint64_t run_until = 0;
  // run() stops before the instruction at this address (the debugger's PC
  // breakpoint); -1: none.
  int32_t break_at = -1;
  uint16_t illegal_at = 0;           // the last undefined opcode's address (the trap's)
  int atomic_hold = 0;               // instructions ATM still shields from interrupts
  bool interrupt_ready = false;      // an enabled request is pending (derived state)
  int prefetched = 0;                // cycles the fetch unit ran ahead of this instruction
  // The register accesses of the instruction under way, kept while an
  // emulator's trace listens (listen_accesses): io_floor (and read_floor
  // for reads) is then 0 so that plain registers take the slow path too.
  // Only the listening instantiation of the access paths looks at them
  // (machine.h): run() compares with F00h as if they did not exist.
  uint16_t io_floor = 0xF00;
  uint16_t read_floor = 0xF00;
  // An access as the trace's frame holds it (frames.h), so that framing
  // it is a shift: bits 7-0 the frame's type byte without the cycle bits
  // (bit 4 a write, bit 5 a read; bits 3-0 address bits 11-8), 15-8
  // address bits 7-0, 23-16 the data.
  struct Access {
    uint32_t bits;
    uint16_t address() const { return uint16_t((bits & 0x0F) << 8 | (bits >> 8 & 0xFF)); }
    uint8_t value() const { return uint8_t(bits >> 16); }
    bool write() const { return bits & 0x10; }
  };
  std::array<Access, 16> accesses{};  // bounded: a debugger frame of 256 reads only fills it
  int access_count = 0;
  void* access_context = nullptr;    // given back to on_instruction
  // Told after every instruction (its address, the chip time it began) and
  // interrupt entry (the vector's address) by step() and run_observed();
  // run() never looks.
  void (*on_instruction)(void* context, uint16_t pc, uint64_t began, bool interrupt) = nullptr;
  uint16_t entered_vector = 0;       // the vector of the last trap or interrupt entry
  // Set while the trace only records (no event to match, no time frames):
  // the observed paths then write each instruction's frames into this ring
  // themselves (frames.h) instead of telling on_instruction.
  FrameRing* frame_ring = nullptr;
};


// Registers to their reset values, PC from the vector at 0002h, state running.
// Keeps cpu.cycles, cpu.io and the program hooks.
void reset(Cpu& cpu);

// Routes the registers of a range to it, except those an earlier range
// already holds: the first range mapped at an address wins, so a catch-all
// range F00h-FFFh mapped last sees every register nothing models.
void map_io(Cpu& cpu, const IoRange& range);
// Routes the registers of a range to it, over any earlier range.
void route_io(Cpu& cpu, const IoRange& range);

// One instruction, or one interrupt entry. A BRK is reported as
// StepEvent::breakpoint with PC left on the BRK and no time spent: the
// caller (the debugger) enters debug mode, loops, or treats it as a NOP with
// skip_breakpoint(). A halted or stopped CPU that nothing wakes returns
// {0, halt} or {0, stop}: the caller advances time and raises interrupts.
StepResult step(Cpu& cpu);
void skip_breakpoint(Cpu& cpu);  // BRK as a NOP (breakpoints off)

// Steps until cpu.cycles reaches `until` or a step reports an event; returns
// the cycles run and that event (none when time ran out).
StepResult run(Cpu& cpu, uint64_t until);
void end_run(Cpu& cpu);  // from an io write: run() returns after this instruction
// run() telling cpu.on_instruction after each instruction (an emulator's trace).
StepResult run_observed(Cpu& cpu, uint64_t until);

// Runs bytes that are not in program memory (the debugger's stuff and
// execute commands) as the instruction at PC. PC moves only when the
// instruction transfers control (jump, call, return, trap).
StepResult execute(Cpu& cpu, std::span<const uint8_t> instruction);

// Length in bytes of the instruction that starts with these bytes, from the
// decode table (the 1Fh page included); 0 while more bytes are needed to
// tell (1Fh alone).
int instruction_length(std::span<const uint8_t> bytes);

// Sets request bit `source`: IRQ0 bits are sources 0-7, IRQ1 8-15, IRQ2
// 16-23 (bit index within the register plus 8 per register).
void raise_interrupt(Cpu& cpu, int source);
// The watchdog's time-out interrupt, which has no request bit: taken at once
// through vector 0004h (waking a HALT) when IRQE is set, dropped otherwise.
void watchdog_interrupt(Cpu& cpu);

// 12-bit register address, through the io map; what the debugger and the
// CPU both use. FC0h-FCFh and FFCh-FFFh never reach the io map.
uint8_t read_register(Cpu& cpu, uint16_t address);
void write_register(Cpu& cpu, uint16_t address, uint8_t value);
// The register as a read would see it, changing nothing (the console's
// view); the debugger's register frames read for real, as on the chip.
uint8_t peek_register(const Cpu& cpu, uint16_t address);
// Starts (on) or ends keeping every write, and the reads too when asked, in
// cpu.accesses, and telling on_instruction (null: none) with `context`;
// clears cpu.frame_ring.
void listen_accesses(Cpu& cpu, bool on, bool reads, void (*on_instruction)(void*, uint16_t, uint64_t, bool),
                     void* context);

}  // namespace vboard::ez8
