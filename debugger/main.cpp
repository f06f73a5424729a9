// ez8db, the debugger: reads the program's listing, connects to the chip's
// on-chip debugger, and takes gdb's commands at its prompt until quit or
// the end of its input. Every way out takes the breakpoints out of flash.
//
// Steps: the command line; Ctrl+C made an interrupt; the listing; the
// port (asked for when not given); connect; put back what a killed
// session left, say where the chip is; the commands (-x FILE first); leave.
#include <fstream>
#include <string>

#include "debugger/line_input.h"
#include "debugger/session.h"
#include "layer/command_line.h"
#include "layer/console.h"
#include "layer/serial.h"
#include "layer/text.h"

namespace {

constexpr int serial_number = 1;
constexpr std::string_view prompt = "(ez8db) ";

constexpr std::string_view help =
    "Usage: ez8db [--port N] [-x FILE] [PROG.LST]\n"
    "The debugger for Z8 Encore! programs, through the on-chip debugger on one\n"
    "serial wire at 19200 baud (the flash writer's cable). With the listing the\n"
    "assembler wrote (PROG.LST, its object files PROG.OJ1... beside it) it stops\n"
    "at labels and source lines. Without --port it asks for the COM port number\n"
    "(on Linux a link COMn in the current folder, else /dev/ttyUSB(n-1),\n"
    "/dev/ttyACM(n-1), /dev/ttyS(n-1)).\n"
    "  -x FILE   run the commands in FILE first, then read standard input\n"
    "Commands (gdb's; \"help\" at the prompt lists them): break, tbreak, delete,\n"
    "continue, run, step, next, finish, until, info registers, print, set, x,\n"
    "list, disassemble, display, info io, load, reset, quit.\n"
    "quit (and the end of the input) takes every breakpoint out of flash and lets\n"
    "the program run; quit stop leaves it stopped. See man ez8db.\n";

struct Options {
  int port = 0;
  std::string script;
  std::string listing;
  std::string error;
};

Options read_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value) {
      o.port = static_cast<int>(layer::read_integer(argv[++i]));
      if (o.port < 1 || o.port > 99) o.error = "--port takes a number from 1 to 99.";
    } else if (arg == "-x" && has_value) {
      o.script = argv[++i];
    } else if (arg.starts_with("-") || !o.listing.empty()) {
      o.error = "Unknown argument \"" + arg + "\". Usage: ez8db [--port N] [-x FILE] [PROG.LST]";
    } else {
      o.listing = arg;
    }
  }
  return o;
}

void say(std::string_view line) { layer::print_text(layer::console, line, layer::Ending::line_end); }

[[noreturn]] void finish(int status) {
  ez8db::line_input_end();
  layer::end_program(status);
}

int ask_port() {
  std::string answer;
  if (ez8db::read_command_line("COM Port number?(1-99) ", answer) != ez8db::LineStatus::line) finish(0);
  int32_t port = static_cast<int32_t>(layer::read_integer(answer));
  if (port < 1 || port > 99) {
    say("A COM port number is 1 to 99.");
    finish(1);
  }
  return port;
}

// A command and what it leads to; false once the session is over.
bool one_command(ez8db::Session& s, const std::string& line) {
  ez8db::run_command(s, line);
  if (s.quit) return false;
  if (layer::end_requested()) {
    ez8db::leave(s, false);
    return false;
  }
  return true;
}

void run_script(ez8db::Session& s, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return say("Cannot read the command file " + path + ".");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    say(std::string(prompt) + line);
    if (!one_command(s, line)) finish(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  layer::answer_help_or_version(argc, argv, "ez8db", help);
  layer::take_interrupts();
  Options options = read_options(argc, argv);
  if (!options.error.empty()) {
    say(options.error);
    layer::end_program(2);
  }
  ez8db::Session s;
  s.say = say;
  if (!options.listing.empty()) {
    if (std::string failed = ez8db::open_listing(s, options.listing); !failed.empty()) {
      say(failed);
      layer::end_program(1);
    }
  } else {
    s.flash.record_path = "EZ8DB.BRK";
  }
  s.terminal = ez8db::line_input_start();
  ez8db::set_tab_words([&s](std::string_view typed) { return ez8db::completions(s, typed); });
  int port = options.port ? options.port : ask_port();
  std::string device = "COM" + layer::decimal_text(port) + ":19200,N,8,1,DS0";
  if (int status = layer::open_serial(device, serial_number); status != 0) {
    say(layer::open_failure_text(device, status));
    finish(1);
  }
  s.chip.link.wire = tibel::serial_wire(serial_number);
  s.chip.wait_byte = [](int timeout_ms, uint8_t& byte) {
    return layer::read_byte_interruptible(serial_number, timeout_ms, byte);
  };
  if (!ez8db::connect(s.chip)) {
    say(ez8db::fault_text(s.chip));
    finish(1);
  }
  ez8db::start(s);
  if (!options.script.empty()) run_script(s, options.script);
  for (;;) {
    std::string line;
    ez8db::LineStatus status = ez8db::read_command_line(prompt, line);
    if (status == ez8db::LineStatus::interrupted) continue;
    if (status == ez8db::LineStatus::end) {
      ez8db::leave(s, false);
      break;
    }
    if (!one_command(s, line)) break;
  }
  finish(0);
}
