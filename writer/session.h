// The writer's run state after start-up: the debug link, the console the
// commands talk through, and the mode. The console is a seam like the link's
// wire, so whole command dialogues can run against a scripted user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "layer/console.h"
#include "writer/link.h"

namespace tibel {

struct Screen {
  std::function<void(std::string_view, layer::Ending)> print;
  std::function<std::string(std::string_view prompt)> input_line;
  std::function<int32_t()> wait_key;
  std::function<void()> beep;
};

// The layer's console.
Screen console_screen();

// Restricted mode keeps pages 00-07 (0000h-0FFFh) from being erased or
// written; the hidden command word switches to unrestricted mode for the
// rest of the run.
enum class Mode { restricted, unrestricted };

struct Session {
  Link link;
  Screen screen;
  Mode mode = Mode::restricted;
  std::string hidden_word = "OPENALLPAGE";
};

void say(Session& s, std::string_view text);       // one line
void say_part(Session& s, std::string_view text);  // no line end
void end_line(Session& s);

// Prints the line that explains the link's fault, drops late bytes and makes
// the link usable again. mid_line: the console is not at a line start.
void report_fault(Session& s, bool mid_line);

// Connect: break, sync, revision line, debug mode, part name, flash timing.
// False when the chip did not answer (the fault is already reported).
bool connect(Session& s);

// After connecting: one line when the USB adapter behind the port holds
// every byte longer than 2 ms (latency_ms -1: unknown), since the writer
// waits for each byte's echo and a write would take minutes.
void note_slow_adapter(Session& s, int port, int latency_ms);

// The "#" prompt until "q"; returns after quit's flash lock.
void run_prompt(Session& s);

// The commands of the prompt.
void read_command(Session& s);
void erase_command(Session& s);
void crc_command(Session& s);
void write_command(Session& s);

}  // namespace tibel
