// Texts of the chip's state for the board's console.
#include "vboard/chip_view.h"

#include <cstdio>

#include "vboard/chip_peripherals.h"
#include "vboard/chip.h"

namespace vboard {
namespace {

const char* state_name(ChipState state) {
  switch (state) {
    case ChipState::running: return "running";
    case ChipState::halted: return "halted (HALT)";
    case ChipState::stopped: return "stopped (STOP)";
    case ChipState::debug: return "debug mode";
    case ChipState::breakpoint: return "debug mode (breakpoint)";
    case ChipState::looping: return "looping on a breakpoint";
  }
  return "";
}

std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

}  // namespace

// A program that ran into an illegal instruction ends in the start-up's
// STOP: the line names the instruction's address instead of that PC. A CPU
// that sleeps has its PC past the one-byte HALT or STOP that put it there
// (eZ8 CPU user manual, "HALT", "STOP": the program goes on after it), so
// the line names that instruction too: the PC alone points at what follows,
// often the next routine's label.
std::string state_text(const Chip& chip) {
  ChipState state = chip_state(chip);
  std::string pc = "  PC=" + hex(chip.cpu.pc, 4);
  if (state == ChipState::halted || (state == ChipState::stopped && chip.trapped_at < 0))
    return std::string(state_name(state)) + pc + ", past the " + (state == ChipState::halted ? "HALT" : "STOP") +
           " at " + hex(uint16_t(chip.cpu.pc - 1), 4);
  if (state != ChipState::stopped || chip.trapped_at < 0)
    return std::string(state_name(state)) + pc;
  bool erased = chip.flash[uint16_t(chip.trapped_at)] == 0xFF;
  return "stopped: illegal instruction at " + hex(unsigned(chip.trapped_at), 4) +
         (erased ? " (erased flash?)" : "");
}

std::string status_text(const Chip& chip) {
  std::string text = state_text(chip);
  if (std::string pins = pins_text(chip); !pins.empty()) text += "  " + pins;
  if (std::string warning = uart_mismatch(chip); !warning.empty()) text += "  " + warning;
  return text;
}

// Eight LEDs a port, Px7 first: '*' a high pin, '.' a low one.
std::string pins_text(const Chip& chip) {
  if (!chip.periph) return "";
  const periph::Gpio& gpio = chip.periph->p.gpio;
  std::string text;
  for (int port = 0; port < int(gpio.ports.size()); ++port) {
    if (gpio.ports[port].direction == 0xFF) continue;  // all inputs: no LEDs
    if (!text.empty()) text += ' ';
    text += 'P';
    text += char('A' + port);
    text += ' ';
    for (int bit = 7; bit >= 0; --bit) text += periph::pin_level(gpio, port, bit) ? '*' : '.';
  }
  return text;
}

std::string registers_text(const Chip& chip) {
  const auto& regs = chip.cpu.regs;
  uint8_t rp = regs[ez8::reg_rp];
  unsigned group = (rp & 0x0F) << 8 | (rp & 0xF0);  // working register R0's address
  std::string line = "R0-R15 (" + hex(group, 3) + "h):";
  for (unsigned r = 0; r < 16; ++r) {  // a group from F00h up shows the peripherals, unchanged
    line += ' ';
    line += hex(ez8::peek_register(chip.cpu, uint16_t(group + r)), 2);
  }
  uint8_t flags = regs[ez8::reg_flags];
  std::string letters;
  const char* names = "CZSVDH";
  for (int bit = 0; bit < 6; ++bit) letters += (flags & (0x80 >> bit)) ? names[bit] : '-';
  unsigned sp = regs[ez8::reg_sph] << 8 | regs[ez8::reg_spl];
  return line + "\nPC=" + hex(chip.cpu.pc, 4) + " RP=" + hex(rp, 2) + " SP=" + hex(sp, 4) +
         " FLAGS=" + hex(flags, 2) + " " + letters + "\n";
}

}  // namespace vboard
