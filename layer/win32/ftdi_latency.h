// The latency timer of an FTDI USB serial adapter, as its Windows driver
// keeps it in the registry. Windows has no COM call to lower it, and the
// flash writer's stop-and-wait per byte pays the whole timer for every byte,
// so the writer tells the user where to set it. Nothing is ever written.
#pragma once

#include <windows.h>

#include <string>

namespace layer::win32 {

// Where the driver keeps its adapters: under each device and instance, the
// key "Device Parameters" holds PortName ("COM3") and LatencyTimer (ms).
inline constexpr const char* ftdi_devices = "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";

// The LatencyTimer of the adapter whose PortName is port_name (any case),
// under root\devices; -1 when no FTDI adapter has that port.
int ftdi_latency_ms(HKEY root, const char* devices, const std::string& port_name);

}  // namespace layer::win32
