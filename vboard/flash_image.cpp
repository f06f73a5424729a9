// Image and small-file reading and writing.
#include "vboard/flash_image.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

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
  existed = access(path.c_str(), F_OK) == 0;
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

std::string save_image(const std::string& path, std::span<const uint8_t> flash) {
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < flash.size()) {
    ssize_t n = write(fd, flash.data() + done, flash.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  std::string reason;
  if (done < flash.size()) reason = "cannot write " + path + ": " + std::strerror(errno);
  if (close(fd) != 0 && reason.empty())
    reason = "cannot write " + path + ": " + std::strerror(errno);
  if (reason.empty() && rename(tmp.c_str(), path.c_str()) != 0)
    reason = "cannot replace " + path + ": " + std::strerror(errno);
  if (!reason.empty()) unlink(tmp.c_str());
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
