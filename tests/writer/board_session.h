// The virtual board in ocd mode on COMn in a fresh directory, and what the
// writer's screen shows, for the end-to-end tests of the writer.
#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace tibel_test {

// The board keeps its flash in an image file in its directory; a test may
// preset the image before the board starts.
struct VirtualBoard {
  harness::TempDir dir;
  std::unique_ptr<harness::PtyProgram> program;
  bool ready = false;

  explicit VirtualBoard(std::vector<std::string> faults = {}, int port = 3,
                        const std::string& image = "", std::vector<std::string> options = {}) {
    if (!image.empty()) dir.write("flash.bin", image);
    std::vector<std::string> args = {"--mode", "ocd",      "--port",  std::to_string(port),
                                     "--dir",  dir.path(), "--image", dir.file("flash.bin")};
    for (const std::string& f : faults) {
      args.push_back("--fault");
      args.push_back(f);
    }
    args.insert(args.end(), options.begin(), options.end());
    program = std::make_unique<harness::PtyProgram>(VBOARD_PATH, args);
    ready = program->wait_for("COM" + std::to_string(port));
  }
  // The image is written when a frame that changed flash completes, so it
  // is complete once a later frame has been answered.
  std::string flash() const { return dir.read("flash.bin"); }
  // Ends the board (a board that hung up has ended already); its image then
  // holds every change, a frame cut off midway included.
  std::string final_flash() {
    if (program->running()) kill(program->pid(), SIGTERM);
    program->wait_exit();
    return flash();
  }
};

// What the screen shows, as lines ending in LF, without CR and escapes.
inline std::string screen_text(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
    } else if (raw[i] != '\r') {
      out += raw[i];
    }
  }
  return out;
}

}  // namespace tibel_test
