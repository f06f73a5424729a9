// The virtual board's command line, read into plain settings. Reading the
// files named by the options (image, block, reply) is the program's job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vboard/adapter.h"

namespace vboard {

struct Options {
  bool help = false;
  bool version = false;
  Mode mode = Mode::ocd;
  int port = 0;
  int uart_port = 0;       // UART0's port, 0 for none (ocd mode)
  std::string trace;       // VCD file of the pins, "" for none (ocd mode)
  std::string board;       // --board: the parts on the pins, "" for the default board
  std::string scenario;    // --scenario: a run's scripted steps, "" for none
  bool tcp = false;         // the ports on loopback TCP instead of ptys
  std::string dir = ".";
  bool dir_given = false;
  std::string image;       // flash image file, "" for none
  std::string block_file;  // board mode: the block between the two "~"
  std::string reply_file;  // board mode: the whole reply to "0" CR
  Faults faults;
  ChipOptions chip;
  uint32_t baud = 0;       // 0: bytes go out as fast as the pty takes them
  bool verbose = false;
  uint64_t clock_hz = 20'000'000;  // the chip's system clock
  bool full_speed = false;         // --speed max: as fast as the host runs
  TimedRequest timed_request;      // --interrupt SOURCE:PERIOD, for tests
  // A run without a terminal (any of the options below): the program's
  // object files, UART0 on standard input/output, and how the run ends.
  std::vector<std::string> load;   // --load: object files or base names
  bool uart_stdio = false;
  std::string until;               // --until TEXT; "" for none
  bool until_halt = false;
  uint64_t cycles = 0;             // --cycles N; 0 for no limit
  double timeout = 0;              // --timeout SECONDS; 0 for none
  std::string timeout_text;        // --timeout as written, for messages
  bool speed_given = false;        // --speed given (a run defaults to max)
  bool run = false;                // set by parse_options from the above
};

// "" on success, else a one-line message about the first bad argument.
std::string parse_options(const std::vector<std::string_view>& args, Options& options);
const char* usage_text();

}  // namespace vboard
