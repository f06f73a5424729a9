// tibel, the flash writer: asks for the COM port, connects to the chip's
// on-chip debugger and runs the "#" prompt until "q". Always ends with 0.
#include "layer/banner.h"
#include "layer/command_line.h"
#include "layer/console.h"
#include "layer/serial.h"
#include "layer/text.h"
#include "writer/session.h"

#ifndef TIBEL_HIDDEN_WORD
#define TIBEL_HIDDEN_WORD "OPENALLPAGE"
#endif

namespace {

constexpr int serial_number = 1;

constexpr std::string_view help =
    "Usage: tibel\n"
    "The flash writer for Z8 Encore! chips, through the on-chip debugger on one\n"
    "serial wire at 19200 baud. It asks for the COM port number (1-99; on Linux\n"
    "a link COMn in the current folder, else /dev/ttyUSB(n-1), /dev/ttyACM(n-1),\n"
    "/dev/ttyS(n-1)), connects, and takes commands at its \"#\" prompt:\n"
    "  r read (hex dump)   w write an object file   e erase a page\n"
    "  c CRC of the flash  q quit\n"
    "The exit status is always 0. Other arguments are ignored. See man tibel.\n";

// A beep, the reason in one line when there is one, an empty line, the end.
[[noreturn]] void give_up(std::string_view reason = "") {
  layer::beep();
  if (!reason.empty()) layer::print_text(layer::console, reason, layer::Ending::line_end);
  layer::print_line_end(layer::console);
  layer::end_program(0);
}

// The port number, 1-99; anything else ends the program.
int ask_port() {
  std::string answer = layer::input_item("COM Port number?(1-99)");
  int32_t port = layer::to_integer(layer::read_number(answer));
  if (port < 1 || port > 99) give_up();
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  layer::answer_help_or_version(argc, argv, "tibel", help);
  layer::show_banner(" TIBEL! Ver2.0 ");
  int port = ask_port();
  std::string device = "COM" + layer::decimal_text(port) + ":19200,N,8,1,DS0";
  if (int status = layer::open_serial(device, serial_number); status != 0)
    give_up(layer::open_failure_text(device, status));

  tibel::Session session;
  session.link.wire = tibel::serial_wire(serial_number);
  session.screen = tibel::console_screen();
  session.hidden_word = TIBEL_HIDDEN_WORD;
  if (tibel::connect(session)) {
    tibel::note_slow_adapter(session, port, layer::adapter_latency_ms(port));
    tibel::run_prompt(session);
  }
  layer::end_program(0);
}
