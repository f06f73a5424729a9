// Start-up: the port question and the opening of the board's serial port.
#pragma once

#include <string>
#include <string_view>

namespace sunap {

// The port number an answer gives (read as a number, rounded half to even),
// or 0 when it is not a port from 1 to 99.
int port_number_of(std::string_view answer);

// "COM", the port number, ":9600,N,8,1,DS0".
std::string device_text_for(int port);

// Asks until the answer is a valid port number (a beep for every other
// answer), then opens it as the serial device. A port that cannot be opened
// ends the run with "Error" and a line that says why.
void open_board_port();

}  // namespace sunap
