// The chip's side of the debug wire: frame parsing by command format, the
// register file with the flash controller behind FF8h, program memory and
// the CRC. Answers are returned, never written: the caller owns the wire.
#include "vboard/ocd_chip.h"

#include <algorithm>

namespace vboard {
namespace {

constexpr int no_frame = -1;
constexpr uint8_t memory_size_query = 0x84;  // F3h 84h
constexpr uint8_t memory_size_64k = 0x07;
// Control reads that still show the reset bit after it was written.
constexpr int reset_busy_reads = 1;

// Bytes that follow the command byte before any data or answer; -1 for a
// command byte this debugger does not know.
int header_length(uint8_t command) {
  switch (command) {
    case 0x00: case 0x02: case 0x03: case 0x05: case 0x07: case 0x0E:
    case 0x10:
      return 0;
    case 0x04: case 0x11: case 0xF3:
      return 1;
    case 0x06:
      return 2;
    case 0x08: case 0x09:
      return 3;
    case 0x0A: case 0x0B: case 0x0C: case 0x0D:
      return 4;
    default:
      return -1;
  }
}

bool acts_outside_debug(uint8_t command) {
  return command == 0x00 || command == 0x02 || command == 0x04 || command == 0x05;
}

uint16_t register_address(const OcdChip& chip) {
  return static_cast<uint16_t>(((chip.header[0] & 0x0F) << 8) | chip.header[1]);
}
uint32_t register_count(const OcdChip& chip) { return chip.header[2] ? chip.header[2] : 256; }
uint16_t memory_address(const OcdChip& chip) {
  return static_cast<uint16_t>((chip.header[0] << 8) | chip.header[1]);
}
uint32_t memory_size(const OcdChip& chip) {
  uint32_t size = (chip.header[2] << 8) | chip.header[3];
  return size ? size : 65536;
}

std::string two_bytes(uint16_t v) {
  return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

void erase(OcdChip& chip, uint8_t busy_status) {
  uint8_t page_select = chip.regs[reg_page_select];
  if (busy_status == status_mass_erase) {
    chip.flash.fill(0xFF);
    chip.flash_changed = true;
  } else if (!(page_select & 0x80)) {  // the info area keeps its factory data
    auto first = chip.flash.begin() + (page_select & 0x7F) * page_size;
    std::fill(first, first + page_size, 0xFF);
    chip.flash_changed = true;
  }
  chip.busy_status = busy_status;
  chip.busy_left = chip.options.busy_reads;
  bool busy = chip.busy_left > 0 || chip.options.busy_forever;
  chip.flash_state = busy ? FlashState::erasing : FlashState::locked;
}

// A write of the flash control register: the unlock keys must come in order
// from the locked state; any other value, or a command while locked, locks.
void write_flash_control(OcdChip& chip, uint8_t v) {
  if (chip.flash_state == FlashState::erasing) return;  // busy: not listening
  FlashState state = chip.flash_state;
  chip.flash_state = FlashState::locked;
  if (v == 0x73 && state == FlashState::locked) chip.flash_state = FlashState::first_key;
  if (v == 0x8C && state == FlashState::first_key) chip.flash_state = FlashState::unlocked;
  if (v == 0x95 && state == FlashState::unlocked) erase(chip, status_page_erase);
  if (v == 0x63 && state == FlashState::unlocked) erase(chip, status_mass_erase);
}

void write_register(OcdChip& chip, uint16_t address, uint8_t v) {
  if (address == reg_flash_control)
    write_flash_control(chip, v);
  else
    chip.regs[address] = v;
}

// Each status read sees one more moment of an erase; after the last busy
// read the controller is idle and locked again.
uint8_t read_flash_status(OcdChip& chip) {
  uint8_t status = flash_status(chip);
  if (chip.flash_state == FlashState::erasing && !chip.options.busy_forever &&
      --chip.busy_left <= 0)
    chip.flash_state = FlashState::locked;
  return status;
}

uint8_t read_register(OcdChip& chip, uint16_t address) {
  return address == reg_flash_control ? read_flash_status(chip) : chip.regs[address];
}

void program_byte(OcdChip& chip, uint16_t address, uint8_t v) {
  if (chip.flash_state != FlashState::unlocked) return;  // ignored, as on the chip
  if ((chip.regs[reg_page_select] & 0x80) && address >= info_base) return;
  uint8_t now = chip.flash[address] & v;  // programming only clears bits
  if (now != chip.flash[address]) {
    chip.flash[address] = now;
    chip.flash_changed = true;
  }
}

std::string read_registers(OcdChip& chip) {
  std::string out;
  uint16_t address = register_address(chip);
  for (uint32_t i = 0; i < register_count(chip); ++i) {
    out += static_cast<char>(read_register(chip, address));
    address = (address + 1) & 0xFFF;
  }
  return out;
}

std::string read_memory(const OcdChip& chip) {
  std::string out(memory_size(chip), '\0');
  uint16_t address = memory_address(chip);
  for (char& c : out) c = static_cast<char>(read_program(chip, address++));
  return out;
}

// The reset bit starts a reset; it stays visible for the reads the reset
// still takes. The other bits are kept as written.
void write_control(OcdChip& chip, uint8_t v) {
  chip.control = v;
  if (!(v & control_reset)) return;
  reset_chip(chip);
  chip.reset_reads = reset_busy_reads;
}

uint8_t read_control(OcdChip& chip) {
  uint8_t v = chip.control;
  if ((chip.control & control_reset) && --chip.reset_reads <= 0)
    chip.control &= static_cast<uint8_t>(~control_reset);
  return v;
}

// The answer of a frame whose command and header are complete; a frame
// with data bytes to come sets data_left instead.
std::string header_done(OcdChip& chip) {
  bool debug = debug_mode(chip);
  switch (chip.command) {
    case 0x00: return {static_cast<char>(chip.options.revision[0]),
                       static_cast<char>(chip.options.revision[1])};
    case 0x02: return std::string(1, static_cast<char>(debug ? 0x80 : 0x00));
    case 0x03: return two_bytes(0);
    case 0x04: write_control(chip, chip.header[0]); return {};
    case 0x05: return std::string(1, static_cast<char>(read_control(chip)));
    case 0x06: chip.pc = memory_address(chip); return {};
    case 0x07: return two_bytes(chip.pc);
    case 0x08:
      chip.address = register_address(chip);
      chip.data_left = register_count(chip);
      return {};
    case 0x09: return read_registers(chip);
    case 0x0A: case 0x0C:
      chip.address = memory_address(chip);
      chip.data_left = memory_size(chip);
      return {};
    case 0x0B: return read_memory(chip);
    case 0x0D: return std::string(memory_size(chip), '\xFF');
    case 0x0E: return two_bytes(program_crc(chip.flash));
    case 0xF3:
      if (chip.header[0] != memory_size_query) return {};
      return std::string(1, static_cast<char>(memory_size_64k));
    default: return {};
  }
}

// What a read frame sends outside debug mode: its answer length in FFh.
std::string padded_answer(OcdChip& chip) {
  switch (chip.command) {
    case 0x03: case 0x07: case 0x0E: return std::string(2, '\xFF');
    case 0x09: return std::string(register_count(chip), '\xFF');
    case 0x0B: case 0x0D: return std::string(memory_size(chip), '\xFF');
    case 0xF3: return chip.header[0] == memory_size_query ? "\xFF" : "";
    case 0x08: chip.data_left = register_count(chip); return {};
    case 0x0A: case 0x0C: chip.data_left = memory_size(chip); return {};
    default: return {};
  }
}

std::string finish_header(OcdChip& chip) {
  chip.data_left = 0;
  std::string answer = (debug_mode(chip) || acts_outside_debug(chip.command))
                           ? header_done(chip) : padded_answer(chip);
  if (chip.data_left == 0) chip.header_have = no_frame;
  return answer;
}

void data_byte(OcdChip& chip, uint8_t b) {
  if (debug_mode(chip)) {
    if (chip.command == 0x08) {
      write_register(chip, static_cast<uint16_t>(chip.address), b);
      chip.address = (chip.address + 1) & 0xFFF;
    } else if (chip.command == 0x0A) {
      program_byte(chip, static_cast<uint16_t>(chip.address), b);
      chip.address = (chip.address + 1) & 0xFFFF;
    }
  }
  if (--chip.data_left == 0) chip.header_have = no_frame;
}

}  // namespace

OcdChip make_chip(const ChipOptions& options) {
  OcdChip chip;
  chip.options = options;
  chip.flash.fill(0xFF);
  chip.info.fill(0xFF);
  auto name = chip.info.begin() + part_number_offset;
  std::fill(name, name + part_number_size, 0);
  std::copy_n(options.part_number.begin(),
              std::min(options.part_number.size(), part_number_size), name);
  chip.header_have = no_frame;
  return chip;
}

// Reset values from the product specification's register file map: the
// interrupt controller (FC0h-FCFh) and the flash controller (FF8h-FFBh)
// clear; FLAGS, RP and the stack pointer are undefined after a reset and
// keep what they held, as does RAM.
void reset_chip(OcdChip& chip) {
  std::fill(chip.regs.begin() + 0xFC0, chip.regs.begin() + 0xFD0, 0);
  std::fill(chip.regs.begin() + reg_flash_control, chip.regs.begin() + reg_freq_low + 1, 0);
  chip.flash_state = FlashState::locked;
  chip.busy_left = 0;
  chip.pc = static_cast<uint16_t>(chip.flash[2] << 8 | chip.flash[3]);
}

std::string chip_on_byte(OcdChip& chip, uint8_t b) {
  if (!chip.synced) {  // autobaud: nothing is understood before the first 80h
    chip.synced = (b == 0x80);
    return {};
  }
  if (chip.header_have == no_frame) {
    if (b == 0x80 || header_length(b) < 0) return {};  // stray sync or unknown
    chip.command = b;
    chip.header_have = 0;
    if (header_length(b) == 0) return finish_header(chip);
    return {};
  }
  if (chip.header_have < header_length(chip.command)) {
    chip.header[chip.header_have++] = b;
    if (chip.header_have == header_length(chip.command)) return finish_header(chip);
    return {};
  }
  data_byte(chip, b);
  return {};
}

bool between_frames(const OcdChip& chip) { return chip.header_have == no_frame; }

void abandon_frame(OcdChip& chip) {
  chip.header_have = no_frame;
  chip.data_left = 0;
}

bool debug_mode(const OcdChip& chip) { return chip.control & control_debug_mode; }

uint8_t flash_status(const OcdChip& chip) {
  switch (chip.flash_state) {
    case FlashState::locked: return status_locked;
    case FlashState::first_key: return status_first_key;
    case FlashState::unlocked: return chip.options.unlocked_status;
    case FlashState::erasing: return chip.busy_status;
  }
  return status_locked;
}

uint8_t read_program(const OcdChip& chip, uint16_t address) {
  if ((chip.regs[reg_page_select] & 0x80) && address >= info_base)
    return chip.info[address - info_base];
  return chip.flash[address];
}

uint16_t program_crc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return static_cast<uint16_t>(~crc);
}

}  // namespace vboard
