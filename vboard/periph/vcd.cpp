#include "vboard/periph/vcd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vboard::periph {

std::string vcd_id(int port, int bit) { return std::string(1, char('!' + port * 8 + bit)); }

uint64_t vcd_time(uint64_t clock_hz, Time t) {
  return t / clock_hz * 1'000'000'000 + t % clock_hz * 1'000'000'000 / clock_hz;
}

static std::string pin_name(int port, int bit) {
  return std::string("P") + char('A' + port) + char('0' + bit);
}

// A function's own id: PulseView gives each declared name a channel of its
// own and fills only one of two that share an id, so the function names get
// ids after the pins' and their changes are written twice.
static std::string function_id(size_t index) { return std::string(1, char('!' + 64 + index)); }

// The analog inputs' ids follow the functions'.
static std::string analog_id(int input) { return std::string(1, char('!' + 80 + input)); }

static void write_var(std::ofstream& out, const std::string& id, std::string_view name) {
  out << "$var wire 1 " << id << ' ' << name << " $end\n";
}

static void write_scopes(std::ofstream& out, bool analog) {
  out << "$scope module chip $end\n";
  for (int port = 0; port < port_count; ++port) {
    out << "$scope module port_" << char('a' + port) << " $end\n";
    for (int bit = 0; bit < 8; ++bit)
      if ((present_pins(port) >> bit) & 1) write_var(out, vcd_id(port, bit), pin_name(port, bit));
    out << "$upscope $end\n";
  }
  // The pins again under the function they serve: chip.uart0.TXD0 is PA5.
  // The names are unique without their scope: PulseView drops scopes.
  auto functions = alternate_functions();
  for (std::string_view unit : {"uart0", "uart1", "timer0", "timer1", "timer2", "timer3", "i2c", "spi"}) {
    out << "$scope module " << unit << " $end\n";
    for (size_t i = 0; i < functions.size(); ++i)
      if (functions[i].unit == unit) write_var(out, function_id(i), functions[i].label);
    out << "$upscope $end\n";
  }
  if (analog) {
    out << "$scope module adc $end\n";
    for (int n = 0; n < analog_inputs; ++n) out << "$var real 64 " << analog_id(n) << " ANA" << n << " $end\n";
    out << "$upscope $end\n";
  }
  out << "$upscope $end\n";
}

static void write_real(std::ofstream& out, int input, double volts) {
  out << 'r' << volts << ' ' << analog_id(input) << '\n';
}

static void write_value(std::ofstream& out, int port, int bit, bool level) {
  out << level << vcd_id(port, bit) << '\n';
  auto functions = alternate_functions();
  for (size_t i = 0; i < functions.size(); ++i)
    if (functions[i].port == port && functions[i].bit == bit) out << level << function_id(i) << '\n';
}

bool vcd_open(VcdWriter& vcd, const std::string& path, const Gpio& gpio, uint64_t clock_hz, Time t,
              const Adc* adc) {
  vcd.out.open(path, std::ios::binary | std::ios::trunc);
  if (!vcd.out) {
    vcd.error = std::strerror(errno);
    return false;
  }
  vcd.clock_hz = clock_hz;
  vcd.out << "$version vboard pin trace $end\n$timescale 1ns $end\n";
  write_scopes(vcd.out, adc != nullptr);
  vcd.out << "$enddefinitions $end\n#" << vcd_time(clock_hz, t) << "\n$dumpvars\n";
  for (int port = 0; port < port_count; ++port)
    for (int bit = 0; bit < 8; ++bit)
      if ((present_pins(port) >> bit) & 1)
        write_value(vcd.out, port, bit, pin_level(gpio, port, bit));
  if (adc)
    for (int n = 0; n < analog_inputs; ++n) write_real(vcd.out, n, adc->volts[n]);
  vcd.out << "$end\n";
  vcd.last = t;
  return bool(vcd.out);
}

// The time line before a change; a dump's times never go back.
static void stamp(VcdWriter& vcd, Time t) {
  t = std::max(t, vcd.last);
  if (t != vcd.last) {
    vcd.out << '#' << vcd_time(vcd.clock_hz, t) << '\n';
    vcd.last = t;
  }
  vcd.unflushed = true;
}

void vcd_change(VcdWriter& vcd, int port, int bit, bool level, Time t) {
  if (!vcd.out.is_open()) return;
  stamp(vcd, t);
  write_value(vcd.out, port, bit, level);
}

void vcd_analog(VcdWriter& vcd, int input, double volts, Time t) {
  if (!vcd.out.is_open()) return;
  stamp(vcd, t);
  write_real(vcd.out, input, volts);
}

static void on_analog(void* context, int input, double volts, Time t) {
  vcd_analog(*static_cast<VcdWriter*>(context), input, volts, t);
}

AnalogListener vcd_analog_listener(VcdWriter& vcd) { return {&vcd, on_analog}; }

static void on_pin(void* context, int port, int bit, bool level, Time t) {
  vcd_change(*static_cast<VcdWriter*>(context), port, bit, level, t);
}

PinListener vcd_listener(VcdWriter& vcd) { return {&vcd, on_pin}; }

void vcd_flush(VcdWriter& vcd) {
  if (vcd.out.is_open() && vcd.unflushed) vcd.out.flush();
  vcd.unflushed = false;
}

void vcd_close(VcdWriter& vcd) {
  if (vcd.out.is_open()) vcd.out.close();
}

}  // namespace vboard::periph
