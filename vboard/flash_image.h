// The flash kept as a raw 65536-byte file, so users and tests can see what
// was programmed. Saving writes a temporary file next to it and renames it,
// so a reader never sees half an image.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vboard {

// Fills flash from path. A missing file leaves flash as it is (an erased
// chip) and sets existed = false. "" on success, else a one-line reason.
std::string load_image(const std::string& path, std::span<uint8_t> flash, bool& existed);
std::string save_image(const std::string& path, std::span<const uint8_t> flash);
// The board's start-up in the first flash page, which the writer keeps
// closed: from reset it starts the program at the first programmed byte at
// or above 1000h (the first page the writer opens), or stops the CPU when
// there is none. An illegal instruction (erased flash reads FFh, which is
// none) stops the CPU there too instead of trapping for ever. Every other
// interrupt vector points into a jump table at jump_table (see the .cpp).
// Applied to a board's new flash.
inline constexpr uint16_t jump_table = 0x1000;
void install_startup(std::span<uint8_t> flash);
// The whole content of a small file; "" in reason on success.
std::string read_whole_file(const std::string& path, std::string& reason);

}  // namespace vboard
