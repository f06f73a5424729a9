// Temporary directories: all but their making, which each platform does
// its own way (pty_harness.cpp on Linux, tests/wine/support on Windows);
// and working inside one.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pty_harness.h"

namespace harness {

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return "";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(file(name), ignored));
}

InDir::InDir(const std::string& dir) : before_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

InDir::~InDir() {
  std::error_code ignored;
  std::filesystem::current_path(before_, ignored);
}

}  // namespace harness
