// Image and small-file reading and writing.
#include "vboard/flash_image.h"

#include <cerrno>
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

void install_startup(std::span<uint8_t> flash) {
  constexpr uint8_t stop = 0x6F;
  flash[0x0002] = 0x10;  // reset vector: 1000h
  flash[0x0003] = 0x00;
  flash[0x0006] = 0x01;  // illegal instruction trap: 0100h
  flash[0x0007] = 0x00;
  flash[0x0100] = stop;
}

}  // namespace vboard
