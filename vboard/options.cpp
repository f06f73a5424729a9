// Command-line reading: --name value or --name=value.
#include "vboard/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "vboard/host.h"

namespace vboard {
namespace {

bool read_uint(std::string_view text, uint64_t max, uint64_t& value, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

std::string parse_fault(std::string_view kind, Options& o) {
  uint64_t n = 0;
  auto count = [&](std::string_view prefix) {
    return kind.substr(0, prefix.size()) == prefix &&
           read_uint(kind.substr(prefix.size()), UINT64_MAX, n);
  };
  if (kind == "no-adapter") o.faults.no_adapter = true;
  else if (kind == "no-chip") o.faults.no_chip = true;
  else if (kind == "busy") o.chip.busy_forever = true;
  else if (count("mute-after=")) o.faults.mute_after = n;
  else if (count("hangup-after=")) o.faults.hangup_after = n;
  else
    return "unknown fault '" + std::string(kind) +
           "' (no-adapter, no-chip, busy, mute-after=N, hangup-after=N)";
  return "";
}

// SOURCE:PERIOD, the request raised every PERIOD system clocks.
std::string parse_interrupt(std::string_view value, Options& o) {
  uint64_t source = 0, period = 0;
  size_t colon = value.find(':');
  if (colon == value.npos || !read_uint(value.substr(0, colon), 23, source) ||
      !read_uint(value.substr(colon + 1), UINT64_MAX / 2, period) || period == 0)
    return "--interrupt takes SOURCE:PERIOD, a request 0-23 and a period in clocks";
  o.timed_request = {static_cast<int>(source), period, period};
  return "";
}

// A positive number of seconds, fractions allowed (0.5).
bool read_seconds(std::string_view text, double& seconds) {
  std::string s(text);
  char* end = nullptr;
  seconds = s.empty() ? 0 : std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(seconds) && seconds > 0 &&
         seconds <= 1e6;
}

std::string parse_value(std::string_view name, std::string_view value, Options& o) {
  uint64_t n = 0;
  if (name == "--load") {
    if (value.empty()) return "--load takes object files (PROG.OJ1) or a program's name (PROG)";
    o.load.emplace_back(value);
  } else if (name == "--until") {
    if (value.empty()) return "--until takes the text that ends the run, not an empty one";
    o.until = value;
  } else if (name == "--cycles") {
    if (!read_uint(value, UINT64_MAX / 2, n) || n == 0) return "--cycles takes a count of clocks, e.g. 20000000";
    o.cycles = n;
  } else if (name == "--timeout") {
    if (!read_seconds(value, o.timeout)) return "--timeout takes seconds, e.g. 10 or 0.5";
    o.timeout_text = value;
  } else if (name == "--mode") {
    if (value == "ocd") o.mode = Mode::ocd;
    else if (value == "board") o.mode = Mode::board;
    else return "--mode takes ocd or board";
  } else if (name == "--port") {
    if (!read_uint(value, 99, n) || n == 0) return "--port takes a number from 1 to 99";
    o.port = static_cast<int>(n);
  } else if (name == "--uart-port") {
    if (!read_uint(value, 99, n) || n == 0) return "--uart-port takes a number from 1 to 99";
    o.uart_port = static_cast<int>(n);
  } else if (name == "--board" || name == "--scenario") {
    if (value.empty()) return std::string(name) + " takes a file";
    (name == "--board" ? o.board : o.scenario) = value;
  } else if (name == "--trace") o.trace = value;
  else if (name == "--dir") {
    o.dir = value;
    o.dir_given = true;
  }
  else if (name == "--image") o.image = value;
  else if (name == "--block") o.block_file = value;
  else if (name == "--reply") o.reply_file = value;
  else if (name == "--fault") return parse_fault(value, o);
  else if (name == "--baud") {
    if (!read_uint(value, 4000000, n) || n == 0) return "--baud takes a line rate such as 19200";
    o.baud = static_cast<uint32_t>(n);
  } else if (name == "--busy-reads") {
    if (!read_uint(value, 1000000, n)) return "--busy-reads takes a count";
    o.chip.busy_reads = static_cast<int>(n);
  } else if (name == "--unlocked-status") {
    if (value != "2" && value != "3") return "--unlocked-status takes 2 or 3";
    o.chip.unlocked_status = static_cast<uint8_t>(value[0] - '0');
  } else if (name == "--revision") {
    if (value.size() != 4 || !read_uint(value, 0xFFFF, n, 16))
      return "--revision takes four hex digits, e.g. 0110";
    o.chip.revision = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)};
  } else if (name == "--clock") {
    if (!read_uint(value, 1'000'000'000, n) || n < 1000) return "--clock takes a frequency in Hz, e.g. 20000000";
    o.clock_hz = n;
  } else if (name == "--speed") {
    if (value != "real" && value != "max") return "--speed takes real or max";
    o.full_speed = value == "max";
    o.speed_given = true;
  } else if (name == "--interrupt") {
    return parse_interrupt(value, o);
  } else if (name == "--part") {
    if (value.size() > part_number_size) return "--part takes at most 20 characters";
    o.chip.part_number = value;
  } else {
    return "unknown option " + std::string(name) + " (see --help)";
  }
  return "";
}

// A run without a terminal: the chip in ocd mode; the debug port only when
// asked for, so a debugger can attach.
std::string check_run(Options& o, bool have_mode) {
  if (have_mode && o.mode != Mode::ocd)
    return "--load, --uart-stdio and the run's ends (--until ...) run the chip: they belong to ocd mode";
  if (!o.block_file.empty() || !o.reply_file.empty()) return "--block and --reply belong to board mode";
  if (o.uart_stdio && o.uart_port)
    return "--uart-stdio and --uart-port both want UART0's line: choose one";
  if (!o.until.empty() && !o.uart_stdio)
    return "--until looks for the text in UART0's output: add --uart-stdio";
  if (o.port && o.uart_port == o.port) return "--uart-port needs a port of its own, not --port's";
  if (o.tcp && o.dir_given) return "--dir makes links to ptys; with --tcp there are none";
  if (!o.speed_given) o.full_speed = true;
  return "";
}

}  // namespace

std::string parse_options(const std::vector<std::string_view>& args, Options& o) {
  bool have_mode = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") { o.help = true; return ""; }
    if (arg == "--version") { o.version = true; return ""; }
    if (arg == "--verbose") { o.verbose = true; continue; }
    if (arg == "--tcp") { o.tcp = true; continue; }
    if (arg == "--uart-stdio") { o.uart_stdio = true; continue; }
    if (arg == "--until-halt") { o.until_halt = true; continue; }
    std::string_view name = arg, value;
    if (size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != arg.npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return arg.substr(0, 2) == "--" ? std::string(arg) + " needs a value"
                                      : "unexpected argument " + std::string(arg);
    }
    if (std::string err = parse_value(name, value, o); !err.empty()) return err;
    have_mode |= (name == "--mode");
    // --load A.OJ1 A.OJ2 ...: the names up to the next option.
    while (name == "--load" && i + 1 < args.size() && args[i + 1].substr(0, 1) != "-")
      o.load.emplace_back(args[++i]);
  }
  // Without ptys (Windows) every port is on loopback TCP.
  if (!have_ptys()) {
    if (o.dir_given)
      return "--dir makes links to ptys, which Windows does not have: the ports are on 127.0.0.1 "
             "(TCP port BASE+N), --tcp is always on";
    o.tcp = true;
  }
  // --load alone with --mode given only fills the flash of the board a person
  // uses from its console; with no mode, or with an end, it is a run.
  o.run = o.uart_stdio || !o.scenario.empty() || !o.until.empty() || o.until_halt || o.cycles || o.timeout > 0 ||
          (!o.load.empty() && !have_mode);
  if (o.run) return check_run(o, have_mode);
  if (!have_mode) return "--mode ocd or --mode board is required";
  if (o.port == 0) return "--port N is required";
  if (o.mode == Mode::ocd && (!o.block_file.empty() || !o.reply_file.empty()))
    return "--block and --reply belong to board mode";
  if (o.mode == Mode::board && !o.image.empty()) return "--image belongs to ocd mode";
  if (o.mode == Mode::board && !o.load.empty()) return "--load writes the chip's flash: it belongs to ocd mode";
  if (o.mode == Mode::board && (o.uart_port || !o.trace.empty() || !o.board.empty()))
    return "--uart-port, --trace and --board belong to ocd mode";
  if (o.uart_port == o.port) return "--uart-port needs a port of its own, not --port's";
  if (o.tcp && o.dir_given) return "--dir makes links to ptys; with --tcp there are none";
  return "";
}

const char* usage_text() {
  return
      "usage: vboard --mode ocd|board --port N [options]\n"
      "       vboard --load PROG [--board FILE] [--scenario FILE] [--uart-stdio]\n"
      "              [--until TEXT | --until-halt]\n"
      "              [--cycles N] [--timeout SECONDS] [options]\n"
      "A virtual Z8 Encore! board on a pseudo-terminal, linked as COMN in DIR,\n"
      "or with --tcp on 127.0.0.1, TCP port BASE+N; or a run of a program without\n"
      "a terminal, for tests and CI jobs.\n"
      "  --mode ocd           the chip's on-chip debugger behind a one-wire adapter\n"
      "  --mode board         the board's own program, for the terminal\n"
      "  --port N             the port's name: COMN (1-99)\n"
      "  --uart-port M        ocd mode: UART0's line as COMM (9600 baud, 8N1)\n"
      "  --tcp                serve the ports on 127.0.0.1 (TCP port BASE+N, BASE+M),\n"
      "                       for the Windows programs\n"
      "  --trace FILE         ocd mode: write the pins and UART lines to FILE (VCD)\n"
      "  --board FILE         ocd mode: the parts on the chip's pins (LEDs, buttons,\n"
      "                       switches, pots); without it the default board\n"
      "  --dir DIR            where the link is made (default: .)\n"
      "  --image FILE         keep the flash in FILE (65536 bytes, written on change)\n"
      "  --block FILE         board mode: the block sent between the two '~'\n"
      "  --reply FILE         board mode: the exact bytes sent after \"0\" CR\n"
      "  --fault KIND         no-adapter, no-chip, busy, mute-after=N, hangup-after=N\n"
      "                       (may be given several times)\n"
      "  --baud RATE          send at this line rate (10 bits a byte)\n"
      "  --busy-reads N       status reads that still see an erase (default 3)\n"
      "  --unlocked-status S  flash status when unlocked: 3 (default) or 2\n"
      "  --revision HHHH      debugger revision, default 0110 (0120: PC breakpoint;\n"
      "                       8100, 8110, 8120: an emulator with the trace)\n"
      "  --part NAME          part number in the information area\n"
      "  --clock HZ           the chip's clock (default 20000000)\n"
      "  --speed real|max     run the program at the clock in real time (default)\n"
      "                       or as fast as the host can\n"
      "  --interrupt S:N      raise interrupt request S (0-23) every N clocks\n"
      "  --verbose            log frames on standard error\n"
      "A run (any of these; no --mode or --port needed, --speed max unless given;\n"
      "--load with --mode ocd and none of the others: the board with the program):\n"
      "  --load PROG ...      write object files into flash at start: PROG.OJ1 ...,\n"
      "                       or PROG (or PROG.LST) for every PROG.OJn there is\n"
      "  --uart-stdio         UART0's line on standard input/output (9600 baud):\n"
      "                       stdout holds only what the program sends\n"
      "  --until TEXT         end with status 0 once the program has sent TEXT\n"
      "  --until-halt         end with status 0 at a HALT or STOP nothing can end\n"
      "  --cycles N           end with status 1 after N clocks of chip time\n"
      "  --timeout SECONDS    end with status 1 after SECONDS of wall time\n"
      "  --scenario FILE      press buttons, turn pots, send text and check pins,\n"
      "                       LEDs and output at chip times; ends with status 0\n"
      "                       when all held, 1 at the first that did not\n"
      "  An illegal instruction or a watchdog reset ends it with status 3; bad\n"
      "  options or files with status 2. Every status but 0 has one line on\n"
      "  standard error saying where the PC was.\n"
      "  --help               this text\n"
      "  --version            the version\n"
      "In ocd mode the chip runs the program in flash from reset; in a terminal\n"
      "the keys r (reset), s (stop/run) and v (registers) work the board, and\n"
      "the parts' keys press buttons, flip switches and turn pots;\n"
      "SIGUSR1 presses its reset button (kill -USR1 PID).\n"
      "Runs until interrupted (Ctrl+C) or terminated; removes its link on exit.\n"
      "A port another running board serves is refused (exit status 2).\n"
      "Environment: EZ8_TCP_BASE, the TCP port BASE (default 25800).\n";
}

}  // namespace vboard
