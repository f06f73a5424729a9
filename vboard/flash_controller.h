// The flash controller behind registers FF8h-FFBh: the unlock sequence,
// page and mass erase, programming that only clears bits, the information
// area under page select bit 7. The debugger's frames and the CPU (its
// register accesses and LDC writes) reach flash only through here.
#pragma once

#include <cstdint>

#include "vboard/ocd_chip.h"

namespace vboard {

// The controller's register range for the CPU's io map.
ez8::IoRange flash_registers(OcdChip& chip);
// A byte written to program memory: programmed while unlocked, otherwise
// ignored as on the chip.
void program_byte(OcdChip& chip, uint16_t address, uint8_t v);
// Locked and idle, page select and frequency 0 (the reset values).
void reset_flash_controller(OcdChip& chip);

}  // namespace vboard
