// The board's run: bytes from the line go through the adapter, its answers
// go back out (paced at the line rate when one is given), and the flash
// image follows every change. In ocd mode the chip's CPU runs between
// bytes, paced to its clock, and the console's keys reset, stop and run it.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "vboard/adapter.h"
#include "vboard/board/board.h"
#include "vboard/board_console.h"
#include "vboard/chip_peripherals.h"
#include "vboard/pacing.h"
#include "vboard/line.h"
#include "vboard/run_end.h"
#include "vboard/uart_port.h"

namespace vboard {

struct ServeSettings {
  uint32_t baud = 0;       // 0: unpaced
  std::string image;       // "" for none
  bool verbose = false;
  Pacing pacing;           // the chip's clock against wall time (ocd mode)
  BoardConsole* console = nullptr;  // keys and status line; null or inactive: none
  UartPort* uart = nullptr;         // UART0's port (ocd mode); null: the line is idle
  PinTrace* trace = nullptr;        // --trace (ocd mode); null: none
  RunEnd* end = nullptr;            // a run's ends (run_end.h); null: serve until stopped
  board::Board* board = nullptr;    // the parts on the pins (ocd mode); null: none
  // Set by SIGUSR1 (POSIX): the board's reset button, pressed by scripts.
  volatile sig_atomic_t* reset_button = nullptr;
};

// Serves until stop becomes non-zero, the adapter hangs up or the run's end
// (settings.end) is reached; a run that stop ends is marked interrupted. stop is set by
// a stop request (host.h: take_stop_requests), which only lands while
// serve() waits.
// Returns a one-line reason when the line failed, "" otherwise.
std::string serve(Line& line, Adapter& adapter, const ServeSettings& settings,
                  const volatile sig_atomic_t& stop);

}  // namespace vboard
