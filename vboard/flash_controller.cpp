// Flash programming and erasing through the controller's registers, and
// program memory as the debugger and LDC read it.
#include "vboard/flash_controller.h"

#include <algorithm>

namespace vboard {
namespace {

void erase(OcdChip& chip, uint8_t busy_status) {
  uint8_t page_select = chip.cpu.regs[reg_page_select];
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

// Each status read sees one more moment of an erase; after the last busy
// read the controller is idle and locked again.
uint8_t read_flash_status(OcdChip& chip) {
  uint8_t status = flash_status(chip);
  if (chip.flash_state == FlashState::erasing && !chip.options.busy_forever &&
      --chip.busy_left <= 0)
    chip.flash_state = FlashState::locked;
  return status;
}

uint8_t read_flash_register(void* context, uint16_t address) {
  OcdChip& chip = *static_cast<OcdChip*>(context);
  return address == reg_flash_control ? read_flash_status(chip) : chip.cpu.regs[address];
}

void write_flash_register(void* context, uint16_t address, uint8_t v) {
  OcdChip& chip = *static_cast<OcdChip*>(context);
  if (address == reg_flash_control)
    write_flash_control(chip, v);
  else
    chip.cpu.regs[address] = v;
}

}  // namespace

ez8::IoRange flash_registers(OcdChip& chip) {
  return {reg_flash_control, reg_freq_low, &chip, read_flash_register, write_flash_register};
}

void program_byte(OcdChip& chip, uint16_t address, uint8_t v) {
  if (chip.flash_state != FlashState::unlocked) return;
  if ((chip.cpu.regs[reg_page_select] & 0x80) && address >= info_base) return;
  uint8_t now = chip.flash[address] & v;  // programming only clears bits
  if (now != chip.flash[address]) {
    chip.flash[address] = now;
    chip.flash_changed = true;
  }
}

void reset_flash_controller(OcdChip& chip) {
  std::fill(chip.cpu.regs.begin() + reg_flash_control, chip.cpu.regs.begin() + reg_freq_low + 1, 0);
  chip.flash_state = FlashState::locked;
  chip.busy_left = 0;
}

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
  if ((chip.cpu.regs[reg_page_select] & 0x80) && address >= info_base)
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
