// The chip's side of the debug wire: frame parsing by command format, and
// each command on the CPU's state. Answers are returned, never written: the
// caller owns the wire.
#include "vboard/ocd_chip.h"

#include <algorithm>

namespace vboard {
namespace {

constexpr int no_frame = -1;
constexpr uint8_t memory_size_query = 0x84;  // F3h 84h
constexpr uint8_t memory_size_64k = 0x07;

// The command bytes of the debugger and the bytes that follow each before
// any data or answer; -1 for a byte no revision uses. Execute (12h) sends a
// whole instruction: its length shows once its first bytes are in. Write
// Counter (01h) came with revision 01.20 (with the PC breakpoint bit); an
// older debugger has no such command but still takes its two bytes, so the
// frames after it keep their meaning.
int header_length(const Chip& chip) {
  switch (chip.debug_wire.command) {
    case 0x00: case 0x02: case 0x03: case 0x05: case 0x07: case 0x0E:
    case 0x10:
      return 0;
    case 0x04: case 0x11: case 0xF3:
      return 1;
    case 0x01: case 0x06:
      return 2;
    case 0x08: case 0x09:
      return 3;
    case 0x0A: case 0x0B: case 0x0C: case 0x0D:
      return 4;
    case 0x40:
      if (!is_emulator(chip.options)) return -1;
      return trace_command_length({chip.debug_wire.header.data(), size_t(chip.debug_wire.header_have)});
    case 0x12: {
      int length = ez8::instruction_length({chip.debug_wire.header.data(), size_t(chip.debug_wire.header_have)});
      return length > 0 ? std::min(length, int(chip.debug_wire.header.size())) : chip.debug_wire.header_have + 1;
    }
    default:
      return -1;
  }
}

bool revision_has(const Chip& chip, uint8_t command) {
  return command != 0x01 || has_pc_breakpoint(chip.options);
}

bool acts_outside_debug(uint8_t command) {
  return command == 0x00 || command == 0x02 || command == 0x04 || command == 0x05 || command == 0x40;
}

uint16_t register_address(const Chip& chip) {
  return static_cast<uint16_t>(((chip.debug_wire.header[0] & 0x0F) << 8) | chip.debug_wire.header[1]);
}
uint32_t register_count(const Chip& chip) { return chip.debug_wire.header[2] ? chip.debug_wire.header[2] : 256; }
uint16_t memory_address(const Chip& chip) {
  return static_cast<uint16_t>((chip.debug_wire.header[0] << 8) | chip.debug_wire.header[1]);
}
uint32_t memory_size(const Chip& chip) {
  uint32_t size = (chip.debug_wire.header[2] << 8) | chip.debug_wire.header[3];
  return size ? size : 65536;
}

std::string two_bytes(uint16_t v) {
  return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}
std::string one_byte(uint8_t v) { return std::string(1, static_cast<char>(v)); }

std::string read_registers(Chip& chip) {
  std::string out;
  uint16_t address = register_address(chip);
  for (uint32_t i = 0; i < register_count(chip); ++i) {
    out += static_cast<char>(ez8::read_register(chip.cpu, address));
    address = (address + 1) & 0xFFF;
  }
  return out;
}

std::string read_memory(const Chip& chip) {
  std::string out(memory_size(chip), '\0');
  uint16_t address = memory_address(chip);
  for (char& c : out) c = static_cast<char>(read_program(chip, address++));
  return out;
}

// The debugger uses the runtime counter for the memory, register and CRC
// commands (see chip.h).
void overwrite_runtime(Chip& chip) { chip.runtime = 0; }

// The answer of a frame whose command and header are complete; a frame
// with data bytes to come sets data_left instead.
std::string header_done(Chip& chip) {
  switch (chip.debug_wire.command) {
    case 0x00: return two_bytes(revision(chip.options));
    case 0x01: chip.counter = memory_address(chip); return {};
    case 0x02: return one_byte(debug_status(chip));
    case 0x03: return two_bytes(chip.runtime);
    case 0x04: set_control(chip, chip.debug_wire.header[0]); return {};
    case 0x05: return one_byte(read_control(chip));
    case 0x06: chip.cpu.pc = memory_address(chip); return {};
    case 0x07: return two_bytes(chip.cpu.pc);
    case 0x08:
      overwrite_runtime(chip);
      chip.debug_wire.address = register_address(chip);
      chip.debug_wire.data_left = register_count(chip);
      return {};
    case 0x09: overwrite_runtime(chip); return read_registers(chip);
    case 0x0A: case 0x0C:
      overwrite_runtime(chip);
      chip.debug_wire.address = memory_address(chip);
      chip.debug_wire.data_left = memory_size(chip);
      return {};
    case 0x0B: overwrite_runtime(chip); return read_memory(chip);
    case 0x0D: return std::string(memory_size(chip), '\xFF');
    case 0x0E: overwrite_runtime(chip); return two_bytes(program_crc(chip.flash));
    case 0x10: debug_step(chip); return {};
    case 0x11: debug_stuff(chip, chip.debug_wire.header[0]); return {};
    case 0x12: debug_execute(chip, {chip.debug_wire.header.data(), size_t(chip.debug_wire.header_have)}); return {};
    case 0xF3:
      return chip.debug_wire.header[0] == memory_size_query ? one_byte(memory_size_64k) : std::string();
    case 0x40: return trace_command(chip.trace, chip.cpu, {chip.debug_wire.header.data(), size_t(chip.debug_wire.header_have)});
    default: return {};
  }
}

// What a read frame sends outside debug mode: its answer length in FFh.
std::string padded_answer(Chip& chip) {
  switch (chip.debug_wire.command) {
    case 0x03: case 0x07: case 0x0E: return std::string(2, '\xFF');
    case 0x09: return std::string(register_count(chip), '\xFF');
    case 0x0B: case 0x0D: return std::string(memory_size(chip), '\xFF');
    case 0x08: chip.debug_wire.data_left = register_count(chip); return {};
    case 0x0A: case 0x0C: chip.debug_wire.data_left = memory_size(chip); return {};
    case 0xF3: return chip.debug_wire.header[0] == memory_size_query ? "\xFF" : "";
    default: return {};
  }
}

std::string finish_header(Chip& chip) {
  chip.debug_wire.data_left = 0;
  std::string answer;
  if (!revision_has(chip, chip.debug_wire.command))
    answer = {};
  else if (debug_mode(chip) || acts_outside_debug(chip.debug_wire.command))
    answer = header_done(chip);
  else
    answer = padded_answer(chip);
  if (chip.debug_wire.data_left == 0) chip.debug_wire.header_have = no_frame;
  return answer;
}

void data_byte(Chip& chip, uint8_t b) {
  if (debug_mode(chip)) {
    if (chip.debug_wire.command == 0x08) {
      ez8::write_register(chip.cpu, static_cast<uint16_t>(chip.debug_wire.address), b);
      chip.debug_wire.address = (chip.debug_wire.address + 1) & 0xFFF;
    } else if (chip.debug_wire.command == 0x0A) {
      program_byte(chip, static_cast<uint16_t>(chip.debug_wire.address), b);
      chip.debug_wire.address = (chip.debug_wire.address + 1) & 0xFFFF;
    }
  }
  if (--chip.debug_wire.data_left == 0) chip.debug_wire.header_have = no_frame;
}

}  // namespace

std::string chip_on_byte(Chip& chip, uint8_t b) {
  if (!chip.debug_wire.synced) {  // autobaud: nothing is understood before the first 80h
    chip.debug_wire.synced = (b == 0x80);
    return {};
  }
  if (chip.debug_wire.header_have == no_frame) {
    chip.debug_wire.command = b;
    if (b == 0x80 || header_length(chip) < 0) return {};  // stray sync or unknown
    chip.debug_wire.header_have = 0;
    if (header_length(chip) == 0) return finish_header(chip);
    return {};
  }
  if (chip.debug_wire.header_have < header_length(chip)) {
    chip.debug_wire.header[chip.debug_wire.header_have++] = b;
    if (chip.debug_wire.header_have == header_length(chip)) return finish_header(chip);
    return {};
  }
  data_byte(chip, b);
  return {};
}

bool between_frames(const Chip& chip) { return chip.debug_wire.header_have == no_frame; }

// Z8 Encore! 64K Series product specification, On-Chip Debugger, "OCD
// Serial Errors": a break from the host resets the autobaud detector and
// aborts any command, but leaves the OCD control register and debug mode.
void serial_break(Chip& chip) {
  chip.debug_wire.header_have = no_frame;
  chip.debug_wire.data_left = 0;
  chip.debug_wire.synced = false;
}

}  // namespace vboard
