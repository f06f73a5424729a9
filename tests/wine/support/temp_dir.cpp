// The part of the test harness that Windows shares: temporary directories.
// The pseudo-terminal parts run on Linux only.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pty_harness.h"

namespace harness {

TempDir::TempDir() {
  namespace fs = std::filesystem;
  fs::path base = fs::temp_directory_path();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = base / ("ez8test." + std::to_string(GetCurrentProcessId()) + "." +
                                 std::to_string(GetTickCount() + attempt));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      // Forward slashes, as the tests join names with "/"; upper case, as
      // the assembler upper-cases the names it is given (the same directory
      // on Windows), so its output names compare equal.
      path_ = candidate.generic_string();
      for (char& c : path_) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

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
  return std::filesystem::exists(file(name), ignored);
}

}  // namespace harness
