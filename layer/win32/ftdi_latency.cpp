// The FTDI driver's registry keys, read only.
#include "layer/win32/ftdi_latency.h"

#include <string>
#include <vector>

namespace layer::win32 {
namespace {

std::vector<std::string> subkeys(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return names;
    names.emplace_back(name, size);
  }
}

bool same_port(std::string a, std::string b) {
  for (std::string* text : {&a, &b})
    for (char& c : *text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return a == b;
}

// The LatencyTimer of one instance's "Device Parameters" when its PortName
// is port_name; -1 otherwise.
int instance_latency(HKEY instance, const std::string& port_name) {
  char port[32] = {};
  DWORD size = sizeof port - 1;
  DWORD latency = 0;
  DWORD latency_size = sizeof latency;
  if (RegGetValueA(instance, "Device Parameters", "PortName", RRF_RT_REG_SZ, nullptr, port, &size) !=
          ERROR_SUCCESS ||
      !same_port(port, port_name))
    return -1;
  if (RegGetValueA(instance, "Device Parameters", "LatencyTimer", RRF_RT_REG_DWORD, nullptr, &latency,
                   &latency_size) != ERROR_SUCCESS)
    return -1;
  return static_cast<int>(latency);
}

// Calls each(key) for every subkey of parent that opens for reading, until
// each gives something other than -1.
template <typename Each>
int first_of(HKEY parent, const Each& each) {
  for (const std::string& name : subkeys(parent)) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    int found = each(key);
    RegCloseKey(key);
    if (found >= 0) return found;
  }
  return -1;
}

}  // namespace

int ftdi_latency_ms(HKEY root, const char* devices, const std::string& port_name) {
  HKEY all = nullptr;
  if (RegOpenKeyExA(root, devices, 0, KEY_READ, &all) != ERROR_SUCCESS) return -1;
  int found = first_of(all, [&](HKEY device) {
    return first_of(device, [&](HKEY instance) { return instance_latency(instance, port_name); });
  });
  RegCloseKey(all);
  return found;
}

}  // namespace layer::win32
