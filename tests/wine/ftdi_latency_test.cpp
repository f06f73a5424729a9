// An FTDI adapter's latency timer is found by the port's name among the
// driver's registry keys; laid out here under the test's own key.
#include <gtest/gtest.h>

#include <string>

#include "layer/win32/ftdi_latency.h"

namespace {

const std::string root = "Software\\ez8tools-test-" + std::to_string(GetCurrentProcessId());
const std::string devices = root + "\\FTDIBUS";

void add_adapter(const std::string& device, const char* port, DWORD latency) {
  std::string path = devices + "\\" + device + "\\0000\\Device Parameters";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                 static_cast<DWORD>(std::char_traits<char>::length(port) + 1));
  RegSetValueExA(key, "LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&latency),
                 sizeof latency);
  RegCloseKey(key);
}

TEST(FtdiLatency, IsFoundByThePortsName) {
  add_adapter("VID_0403+PID_6001+A50285BIA", "COM3", 16);
  add_adapter("VID_0403+PID_6015+DN05KQ2B", "COM11", 1);
  using layer::win32::ftdi_latency_ms;
  EXPECT_EQ(ftdi_latency_ms(HKEY_CURRENT_USER, devices.c_str(), "COM3"), 16);
  EXPECT_EQ(ftdi_latency_ms(HKEY_CURRENT_USER, devices.c_str(), "com11"), 1);
  EXPECT_EQ(ftdi_latency_ms(HKEY_CURRENT_USER, devices.c_str(), "COM1"), -1);
  EXPECT_EQ(ftdi_latency_ms(HKEY_CURRENT_USER, (root + "\\none").c_str(), "COM3"), -1);
  RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
}

}  // namespace
