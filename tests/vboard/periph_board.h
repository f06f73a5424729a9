// A board for the peripheral models: the test plays the program, writing and
// reading registers through the same register ranges the CPU uses, and moves
// chip time by hand; interrupt requests and pin changes are recorded with
// their chip times.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "vboard/periph/peripherals.h"

namespace vboard::periph::test {

struct Request {
  int source;
  Time time;
};

struct Edge {
  bool level;
  Time time;
};

struct Board {
  Peripherals p;
  Time cycles = 0;  // the CPU's clock
  std::array<uint8_t, 4096> registers{};  // the register file: IRQ1 and IRQ2 read 00h
  uint8_t& irqes = registers[ez8::reg_irqes];
  uint8_t& irqps = registers[ez8::reg_irqps];
  std::vector<Request> requests;
  std::vector<std::vector<Edge>> edges = std::vector<std::vector<Edge>>(port_count * 8);
  std::vector<IoRange> ranges;

  explicit Board(uint64_t clock_hz = 20'000'000) {
    p.clock = &cycles;
    p.irq = {this, on_request};
    p.chip.context = this;
    p.chip.registers = registers.data();
    wire(p, clock_hz);
    p.gpio.listeners.push_back({this, on_pin});
    reset(p, ResetCause::power_on, 0xFF, 0);
    ranges = register_ranges(p);
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const IoRange& range(uint16_t address) const {
    for (const IoRange& r : ranges)
      if (address >= r.first && address <= r.last) return r;
    ADD_FAILURE() << "no range for " << std::hex << address;
    return ranges.front();
  }
  void write(uint16_t address, uint8_t value) {
    const IoRange& r = range(address);
    r.write(r.context, address, value);
  }
  uint8_t read(uint16_t address) {
    const IoRange& r = range(address);
    return r.read(r.context, address);
  }
  void run(Time n) { run_to(cycles + n); }
  void run_to(Time t) {
    cycles = t;
    advance_to(p, t);
  }
  // Polls a register as a program's wait loop would, every `step` cycles.
  bool wait_for(uint16_t address, uint8_t mask, Time limit, Time step = 50) {
    for (Time end = cycles + limit; cycles < end; run(step))
      if (read(address) & mask) return true;
    return false;
  }

  void set_sub(int port, uint8_t sub, uint8_t value) {
    write(port_address(port, reg_addr), sub);
    write(port_address(port, reg_ctl), value);
  }
  uint8_t sub(int port, uint8_t sub) {
    write(port_address(port, reg_addr), sub);
    return read(port_address(port, reg_ctl));
  }
  void enable_alternate(int port, uint8_t mask) {
    set_sub(port, sub_alternate, sub(port, sub_alternate) | mask);
  }

  const std::vector<Edge>& pin(int port, int bit) const { return edges[port * 8 + bit]; }
  std::vector<Time> requests_of(int source) const {
    std::vector<Time> times;
    for (const Request& r : requests)
      if (r.source == source) times.push_back(r.time);
    return times;
  }

  static void on_request(void* c, int source, Time t) {
    static_cast<Board*>(c)->requests.push_back({source, t});
  }
  static void on_pin(void* c, int port, int bit, bool level, Time t) {
    static_cast<Board*>(c)->edges[port * 8 + bit].push_back({level, t});
  }
};

// Differences between consecutive times.
inline std::vector<Time> spacing(const std::vector<Time>& times) {
  std::vector<Time> d;
  for (size_t i = 1; i < times.size(); ++i) d.push_back(times[i] - times[i - 1]);
  return d;
}

}  // namespace vboard::periph::test
