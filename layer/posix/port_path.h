// The Linux name of serial port n. The folder of the system's devices is a
// parameter, so the lookup can be tried on a folder of stand-in entries.
#pragma once

#include <string>
#include <string_view>

namespace layer::posix {

// The entry COMn of the current directory, else the first of
// dev_dir/ttyUSB(n-1), dev_dir/ttyACM(n-1), dev_dir/ttyS(n-1) that exists;
// "" when none does (or n is below 1).
std::string port_device_path(int port, std::string_view dev_dir = "/dev");

}  // namespace layer::posix
