#include "terminal/port.h"

#include "layer/console.h"
#include "layer/serial.h"
#include "layer/text.h"
#include "terminal/link.h"

namespace sunap {

int port_number_of(std::string_view answer) {
  int32_t port = layer::to_integer(layer::read_number(answer));
  return port >= 1 && port <= 99 ? port : 0;
}

std::string device_text_for(int port) {
  return "COM" + layer::decimal_text(port) + ":9600,N,8,1,DS0";
}

void open_board_port() {
  int port = 0;
  for (;;) {
    port = port_number_of(layer::input_item("COM port number?(1-99)"));
    if (port != 0) break;
    layer::beep();
  }
  std::string device = device_text_for(port);
  if (int status = layer::open_serial(device, port_file); status != 0) {
    layer::beep();
    layer::print_text(layer::console, "Error", layer::Ending::line_end);
    layer::print_text(layer::console, layer::open_failure_text(device, status), layer::Ending::line_end);
    layer::print_line_end(layer::console);
    layer::end_program(0);
  }
}

}  // namespace sunap
