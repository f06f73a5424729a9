// A program run by a shell on a pseudo-terminal, with the terminal's
// settings shown before and after it, so a test can tell that the program
// left the user's terminal as it found it, whichever way it ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace harness {

// The script for /bin/sh -c: settings (stty -g), the program, its exit
// status as "status=N", the settings again. The trap keeps the shell alive
// through a Ctrl+C meant for the program.
inline std::string settings_around(const std::string& program) {
  return "trap : INT; stty -g; " + program + "; echo \"status=$?\"; stty -g";
}

struct SettingsAround {
  std::string before;  // "" when the script's output is not complete
  std::string after;
  int status = -1;
};

// Reads the shell's output once it has ended.
inline SettingsAround read_settings_around(const std::string& output) {
  SettingsAround seen;
  size_t status = output.rfind("status=");
  size_t first_end = output.find("\r\n");
  if (status == std::string::npos || first_end == std::string::npos) return seen;
  size_t status_end = output.find("\r\n", status);
  if (status_end == std::string::npos) return seen;
  seen.before = output.substr(0, first_end);
  seen.status = std::stoi(output.substr(status + 7, status_end - status - 7));
  seen.after = output.substr(status_end + 2);
  seen.after = seen.after.substr(0, seen.after.find("\r\n"));
  return seen;
}

// Starts program under the shell in cwd.
inline std::unique_ptr<PtyProgram> start_with_settings_around(const std::string& program,
                                                              const std::string& cwd) {
  return std::make_unique<PtyProgram>("/bin/sh",
                                      std::vector<std::string>{"-c", settings_around(program)},
                                      cwd);
}

}  // namespace harness
