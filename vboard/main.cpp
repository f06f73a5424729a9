// vboard: a virtual Z8 Encore! board on a pseudo-terminal (or loopback TCP),
// or a run of a program without a terminal (--load, --uart-stdio, --until ...).
//  1. read the options and the files they name (image, block, reply, the
//     object files of --load);
//  2. claim the ports: make the ptys and their COMn links, or the TCP
//     listeners (a run needs none; its UART0 may be standard input/output);
//  3. build the adapter around the chip (a new flash gets the board's
//     start-up, then the loaded program) or the board program, then say
//     where the ports are (a run says it on standard error: its standard
//     output is the program's);
//  4. take the console's keys when in the foreground of a terminal (not in
//     a run);
//  5. serve until SIGINT/SIGTERM/SIGHUP (Windows: Ctrl+C, the window
//     closed), a hang-up fault or the run's end;
//  6. give the console back, remove the link and save the image; a run ends
//     with its status (run_end.h).
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vboard/adapter.h"
#include "vboard/board/board.h"
#include "vboard/board/scenario_run.h"
#include "vboard/board_console.h"
#include "vboard/chip_peripherals.h"
#include "vboard/flash_image.h"
#include "vboard/host.h"
#include "vboard/load_objects.h"
#include "vboard/options.h"
#include "vboard/line.h"
#include "vboard/serve.h"

namespace {

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t reset_requested = 0;

int fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "vboard: %s\n", message.c_str());
  return status;
}

// The bytes sent after "0" CR in board mode.
bool board_reply(const vboard::Options& o, std::string& reply, std::string& reason) {
  if (!o.reply_file.empty()) {
    reply = vboard::read_whole_file(o.reply_file, reason);
    return reason.empty();
  }
  std::string block = vboard::default_block();
  if (!o.block_file.empty()) {
    block = vboard::read_whole_file(o.block_file, reason);
    if (!reason.empty()) return false;
    if (block.find('~') != std::string::npos)
      std::fprintf(stderr, "vboard: warning: %s holds a '~', which ends the block early\n",
                   o.block_file.c_str());
  }
  reply = vboard::default_reply(block);
  return true;
}

// The chip's flash from the image, or new with the board's start-up, and
// the program of --load written into it; the chip then comes out of its
// power-on reset with it.
bool chip_flash(const vboard::Options& o, const std::vector<vboard::LoadedSegment>& program,
                vboard::Chip& chip, std::string& reason) {
  bool existed = false;
  if (!o.image.empty()) reason = vboard::load_image(o.image, chip.flash, existed);
  if (!reason.empty()) return false;
  if (!existed) vboard::install_startup(chip.flash);
  vboard::write_objects(program, chip.flash);
  if (!o.image.empty() && (!existed || !program.empty())) reason = vboard::save_image(o.image, chip.flash);
  chip.timed_request = o.timed_request;
  vboard::reset_chip(chip, vboard::ResetCause::power_on);
  return reason.empty();
}

// A file that does not read is vboard's to say; a bad line is the file's.
bool fail_read(std::string& reason) {
  reason = "vboard: " + reason;
  return false;
}

// The board file (or the default board) and the scenario, read whole before
// anything starts; a bad one is "FILE:LINE: reason" in reason.
bool read_board(const vboard::Options& o, vboard::board::Board& board, vboard::board::Scenario& scenario,
                std::string& reason) {
  namespace vb = vboard::board;
  std::string text = o.board.empty() ? std::string(vb::default_board_text()) : vboard::read_whole_file(o.board, reason);
  if (!reason.empty()) return fail_read(reason);
  reason = vb::parse_board(text, o.board.empty() ? vb::default_board_name : o.board, board.spec);
  if (!reason.empty() || o.scenario.empty()) return reason.empty();
  text = vboard::read_whole_file(o.scenario, reason);
  if (!reason.empty()) return fail_read(reason);
  reason = vb::parse_scenario(text, o.scenario, board.spec, scenario);
  return reason.empty();
}

// A run's ends from its options, the time-out from now.
vboard::RunEnd run_end(const vboard::Options& o) {
  vboard::RunEnd end;
  end.until = o.until;
  end.until_halt = o.until_halt;
  end.cycles = o.cycles;
  end.debugger_port = o.port != 0;
  if (o.timeout > 0) {
    end.deadline = vboard::now_ns() + int64_t(o.timeout * 1e9);
    end.timeout_text = o.timeout_text;
  }
  return end;
}

}  // namespace

int main(int argc, char** argv) {
  vboard::sharpen_timers();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  vboard::Options o;
  if (std::string err = vboard::parse_options(args, o); !err.empty()) {
    std::fprintf(stderr, "vboard: %s\n(vboard --help lists the options)\n", err.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(vboard::usage_text(), stdout);
    return 0;
  }
  if (o.version) {
    std::puts("vboard (ez8tools) " EZ8_VERSION);
    return 0;
  }
  std::string reply, reason;
  if (o.mode == vboard::Mode::board && !board_reply(o, reply, reason)) return fail(reason);
  // A run's program is read whole before anything starts: a file that does
  // not read leaves no port, image or trace behind.
  std::vector<vboard::LoadedSegment> program;
  if (reason = vboard::read_objects(o.load, program); !reason.empty()) return fail(reason, 2);
  vboard::board::Board board;
  vboard::board::Scenario scenario;
  if (o.mode == vboard::Mode::ocd && !read_board(o, board, scenario, reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    return 2;
  }
  vboard::take_stop_requests(stop_requested, reset_requested);
  // Both ports are claimed before anything else is touched: a board refused
  // because another serves its port leaves no image file behind.
  auto transport = o.tcp ? vboard::Transport::tcp : vboard::Transport::pty;
  vboard::Line line;
  if (reason = vboard::open_line(o.port ? transport : vboard::Transport::none, o.dir, o.port, "--port", line);
      !reason.empty())
    return fail(reason, vboard::line_taken(line) ? 2 : 1);  // 2: the port belongs to a running board
  vboard::UartPort uart;
  if (o.uart_port || o.uart_stdio) {
    auto uart_transport = o.uart_stdio ? vboard::Transport::stdio : transport;
    if (reason = vboard::open_uart_port(uart_transport, o.dir, o.uart_port, uart); !reason.empty()) {
      vboard::close_line(line);
      return fail(reason, vboard::line_taken(uart.line) ? 2 : 1);
    }
  }
  o.chip.clock_hz = o.clock_hz;
  vboard::Adapter adapter = vboard::make_adapter(o.mode, o.chip, reply, o.faults);
  if (o.mode == vboard::Mode::ocd && !chip_flash(o, program, adapter.chip, reason)) {
    vboard::close_line(line);
    if (o.uart_port || o.uart_stdio) vboard::close_uart_port(uart);
    return fail(reason, o.run ? 2 : 1);
  }
  vboard::ServeSettings settings;
  settings.reset_button = &reset_requested;
  // A run's standard output is the program's alone.
  FILE* said = o.run ? stderr : stdout;
  if (o.port)
    std::fprintf(said, "vboard: COM%d -> %s (%s mode)\n", o.port, vboard::line_place(line).c_str(),
                 o.mode == vboard::Mode::ocd ? "ocd" : "board");
  if (o.uart_port)
    std::fprintf(said, "vboard: COM%d -> %s (UART0, 9600 baud 8N1)\n", o.uart_port,
                 vboard::line_place(uart.line).c_str());
  if (o.uart_port || o.uart_stdio) settings.uart = &uart;
  vboard::PinTrace trace;
  if (!o.trace.empty() && !vboard::open_trace(trace, o.trace, adapter.chip))
    std::fprintf(stderr, "vboard: no trace: %s\n", trace.vcd.error.c_str());
  vboard::BoardConsole console;
  if (o.mode == vboard::Mode::ocd && !o.run && vboard::open_console(console)) {
    std::string parts = vboard::board::part_keys(board);
    std::printf("keys: r reset, s stop/run, v registers%s%s; Ctrl+C ends the board\n", parts.empty() ? "" : ", ",
                parts.c_str());
  }
  std::fflush(stdout);
  vboard::RunEnd end = run_end(o);
  if (o.run) settings.end = &end;
  vboard::board::ScenarioRun steps;
  steps.scenario = &scenario;
  steps.board = &board;
  steps.clock_hz = o.clock_hz;
  if (!o.scenario.empty()) end.scenario = &steps;
  if (o.mode == vboard::Mode::ocd) {
    vboard::board::attach_board(board, adapter.chip);
    settings.board = &board;
  }
  settings.baud = o.baud;
  settings.image = o.mode == vboard::Mode::ocd ? o.image : "";
  settings.verbose = o.verbose;
  settings.pacing.hz = o.clock_hz;
  settings.pacing.full_speed = o.full_speed;
  settings.console = &console;
  if (trace.open) settings.trace = &trace;
  reason = vboard::serve(line, adapter, settings, stop_requested);
  if (std::string kept = vboard::board::save_board(board); !kept.empty())
    std::fprintf(stderr, "vboard: %s\n", kept.c_str());
  bool had_console = console.active;  // its status line ends with its own line end
  vboard::close_console(console);
  if (vboard::hangup_due(adapter))
    std::fprintf(stderr, "vboard: hung up after %llu bytes\n",
                 static_cast<unsigned long long>(adapter.received));
  vboard::close_line(line);
  if (o.uart_port || o.uart_stdio) vboard::close_uart_port(uart);
  vboard::close_trace(trace);
  // The terminal showed "^C" for an interrupt: end that line, so the
  // shell's prompt starts on a line of its own.
  if (stop_requested == SIGINT && vboard::stdout_is_terminal() && !had_console) std::fputs("\n", stdout);
  if (!reason.empty()) return fail(reason);
  if (o.run && !end.message.empty())
    end.plain ? void(std::fprintf(stderr, "%s\n", end.message.c_str())) : void(fail(end.message));
  return o.run ? end.status : 0;
}
