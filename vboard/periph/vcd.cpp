#include "vboard/periph/vcd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sstream>

namespace vboard::periph {

// Identifier codes: the printable characters '!' to '~', then pairs of them.
static std::string code(size_t n) {
  std::string id(1, char('!' + n % 94));
  for (n /= 94; n > 0; n = (n - 1) / 94) id += char('!' + (n - 1) % 94);
  return id;
}

std::string vcd_id(int port, int bit) { return code(size_t(port * 8 + bit)); }

uint64_t vcd_time(uint64_t clock_hz, Time t) {
  return t / clock_hz * 1'000'000'000 + t % clock_hz * 1'000'000'000 / clock_hz;
}

static std::string pin_name(int port, int bit) {
  return std::string("P") + char('A' + port) + char('0' + bit);
}

// A function's own id: PulseView gives each declared name a channel of its
// own and fills only one of two that share an id, so the function names get
// ids after the pins' and their changes are written twice.
static std::string function_id(size_t index) { return code(64 + index); }

// The analog inputs' ids follow the functions', the bus bytes' the inputs'.
static std::string analog_id(int input) { return code(64 + alternate_functions().size() + size_t(input)); }

// The byte signals of the buses, by BusByte (wiring.h): unit and name.
static constexpr std::pair<std::string_view, std::string_view> bus_bytes[] = {{"i2c", "I2C_BYTE"}};
static std::string byte_id(size_t which) {
  return code(64 + alternate_functions().size() + analog_inputs + which);
}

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
  // The pins again under the function they serve: chip.uart0.TXD0 is PA5;
  // a bus's byte beside its lines. The names are unique without their
  // scope: PulseView drops scopes.
  auto functions = alternate_functions();
  for (size_t u = 0; u < functions.size(); ++u) {
    std::string_view unit = functions[u].unit;
    bool first = true;
    for (size_t i = 0; i < u && first; ++i) first = functions[i].unit != unit;
    if (!first) continue;
    out << "$scope module " << unit << " $end\n";
    for (size_t i = u; i < functions.size(); ++i)
      if (functions[i].unit == unit) write_var(out, function_id(i), functions[i].label);
    for (size_t b = 0; b < std::size(bus_bytes); ++b)
      if (bus_bytes[b].first == unit) out << "$var wire 8 " << byte_id(b) << ' ' << bus_bytes[b].second << " $end\n";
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

static std::string value_text(int port, int bit, bool level) {
  std::string text = char('0' + level) + vcd_id(port, bit) + '\n';
  auto functions = alternate_functions();
  for (size_t i = 0; i < functions.size(); ++i)
    if (functions[i].port == port && functions[i].bit == bit) text += char('0' + level) + function_id(i) + '\n';
  return text;
}

static std::string byte_text(size_t which, uint8_t value) {
  std::string bits = "b";
  for (int i = 7; i >= 0; --i) bits += char('0' + ((value >> i) & 1));
  return bits + ' ' + byte_id(which) + '\n';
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
  for (int port = 0; port < port_count; ++port) {
    vcd.levels[size_t(port)] = gpio.ports[size_t(port)].level;
    for (int bit = 0; bit < 8; ++bit)
      if ((present_pins(port) >> bit) & 1) vcd.out << value_text(port, bit, pin_level(gpio, port, bit));
  }
  for (size_t b = 0; b < std::size(bus_bytes); ++b) vcd.out << "bx " << byte_id(b) << '\n';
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

// A change at t, or kept back while a bus phase that began before t has
// still to draw its lines.
static void put(VcdWriter& vcd, Time t, std::string text) {
  if (!vcd.out.is_open()) return;
  if (t >= vcd.held_from) {
    vcd.held.emplace_back(t, std::move(text));
    return;
  }
  stamp(vcd, t);
  vcd.out << text;
}

// A pin's level, skipped when it is the level last written.
static void put_level(VcdWriter& vcd, int port, int bit, bool level, Time t) {
  uint8_t& levels = vcd.levels[size_t(port)];
  if (((levels >> bit) & 1) == level) return;
  levels = uint8_t(level ? levels | 1 << bit : levels & ~(1 << bit));
  put(vcd, t, value_text(port, bit, level));
}

void vcd_change(VcdWriter& vcd, int port, int bit, bool level, Time t) { put_level(vcd, port, bit, level, t); }

void vcd_analog(VcdWriter& vcd, int input, double volts, Time t) {
  std::ostringstream text;
  text << 'r' << volts << ' ' << analog_id(input) << '\n';
  put(vcd, t, text.str());
}

// A bus's phase has drawn its lines: what was kept back goes out in time
// order (a stable sort keeps the order of changes at one time), up to where
// another bus still holds.
static void release(VcdWriter& vcd, Bus bus) {
  vcd.holds[size_t(bus)] = never;
  vcd.held_from = *std::min_element(vcd.holds.begin(), vcd.holds.end());
  std::stable_sort(vcd.held.begin(), vcd.held.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto waiting = std::find_if(vcd.held.begin(), vcd.held.end(), [&](const auto& c) { return c.first >= vcd.held_from; });
  std::vector<std::pair<Time, std::string>> out(std::make_move_iterator(vcd.held.begin()), std::make_move_iterator(waiting));
  vcd.held.erase(vcd.held.begin(), waiting);
  for (auto& [t, text] : out) put(vcd, t, std::move(text));
}

static void on_hold(void* context, Bus bus, Time from) {
  auto& vcd = *static_cast<VcdWriter*>(context);
  Time& hold = vcd.holds[size_t(bus)];
  hold = std::min(hold, from);
  vcd.held_from = std::min(vcd.held_from, hold);
}
static void on_bus_pin(void* context, int port, int bit, bool level, Time t) {
  put_level(*static_cast<VcdWriter*>(context), port, bit, level, t);
}
static void on_bus_byte(void* context, BusByte which, uint8_t value, Time t) {
  put(*static_cast<VcdWriter*>(context), t, byte_text(size_t(which), value));
}
static void on_release(void* context, Bus bus) { release(*static_cast<VcdWriter*>(context), bus); }

BusTrace vcd_bus_trace(VcdWriter& vcd) { return {&vcd, on_hold, on_bus_pin, on_bus_byte, on_release}; }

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
  for (size_t bus = 0; bus < vcd.holds.size(); ++bus) release(vcd, Bus(bus));  // phases cut off by the end
  if (vcd.out.is_open()) vcd.out.close();
}

}  // namespace vboard::periph
