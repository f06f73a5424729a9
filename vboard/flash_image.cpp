// Image and small-file reading and writing.
#include "vboard/flash_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "vboard/host.h"

namespace vboard {

std::string read_whole_file(const std::string& path, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "cannot read " + path + ": " + std::strerror(errno);
    return "";
  }
  reason.clear();
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string load_image(const std::string& path, std::span<uint8_t> flash, bool& existed) {
  std::error_code error;
  existed = std::filesystem::exists(path, error);
  if (!existed) return "";
  std::string reason;
  std::string bytes = read_whole_file(path, reason);
  if (!reason.empty()) return reason;
  if (bytes.size() != flash.size())
    return path + " holds " + std::to_string(bytes.size()) + " bytes, not a " +
           std::to_string(flash.size()) + "-byte flash image";
  std::memcpy(flash.data(), bytes.data(), flash.size());
  return "";
}

// Written to a file of its own and then put in the image's place, so a
// board killed mid-write leaves the old image or the new one, never half.
std::string save_image(const std::string& path, std::span<const uint8_t> flash) {
  std::string tmp = path + ".tmp." + std::to_string(process_id());
  std::FILE* file = std::fopen(tmp.c_str(), "wb");
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  std::string reason;
  if (std::fwrite(flash.data(), 1, flash.size(), file) != flash.size())
    reason = "cannot write " + path + ": " + std::strerror(errno);
  if (std::fclose(file) != 0 && reason.empty()) reason = "cannot write " + path + ": " + std::strerror(errno);
  std::error_code error;
  if (reason.empty()) std::filesystem::rename(tmp, path, error);
  if (error) reason = "cannot replace " + path + ": " + error.message();
  if (!reason.empty()) std::remove(tmp.c_str());
  return reason;
}

// The start-up, assembled from:
//           ORG     %0100
//   :FIND   LD      R0,#%10         ' RR0: 1000h, the first page tibel writes
//           LD      R1,#%00
//   :NEXT   LDC     R2,@RR0
//           CP      %E2,#%FF
//           JR      /NE,:GO         ' the first programmed byte
//           INCW    %E0
//           CP      %E0,#%00
//           JR      /NE,:NEXT       ' up to FFFFh
//   :NONE   STOP                    ' nothing programmed (and the illegal
//   :GO     JP      @RR0            '   instruction vector)
//
// Interrupts: page 00 stays closed, so every interrupt vector (the watchdog's
// at 0004h and the 24 sources' at 0008h-0036h) points into a jump table the
// user's program places at 1000h: the vector at address V sends the CPU to
// 1000h + 3 x (V / 2 - 1), where the program puts a 3-byte JP to its
// handler. 1000h itself (the reset slot) holds the JP to the program's
// start, which the start-up finds there as the first programmed byte.
void install_startup(std::span<uint8_t> flash) {
  static constexpr uint8_t code[] = {0x0C, 0x10, 0x1C, 0x00, 0xC2, 0x20, 0xA6, 0xE2, 0xFF, 0xEB,
                                     0x08, 0xA0, 0xE0, 0xA6, 0xE0, 0x00, 0xEB, 0xF2, 0x6F, 0xC4,
                                     0xE0};
  constexpr uint16_t find = 0x0100, none = 0x0112;
  std::copy(std::begin(code), std::end(code), flash.begin() + find);
  flash[0x0002] = find >> 8;  // reset vector
  flash[0x0003] = find & 0xFF;
  flash[0x0006] = none >> 8;  // illegal instruction
  flash[0x0007] = none & 0xFF;
  for (uint16_t v = 0x0004; v <= 0x0036; v += 2) {
    if (v == 0x0006) continue;
    uint16_t slot = jump_table + 3 * (v / 2 - 1);
    flash[v] = uint8_t(slot >> 8);
    flash[v + 1] = uint8_t(slot & 0xFF);
  }
}

}  // namespace vboard
