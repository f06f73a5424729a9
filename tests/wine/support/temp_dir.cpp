// Making a temporary directory on Windows; the rest of TempDir is shared
// (tests/harness/temp_dir.cpp). The pseudo-terminal parts run on Linux only.
#include <windows.h>

#include <filesystem>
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

}  // namespace harness
