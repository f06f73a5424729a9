// The pin trace: the file it writes parses as a Value Change Dump and holds
// each edge at its time, the I2C bus's lines among them, as a bus master
// drives them.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_harness.h"
#include "tests/vboard/periph_board.h"
#include "vboard/periph/vcd.h"

namespace vboard::periph::test {
namespace {

struct Change {
  uint64_t time;
  std::string signal;  // scope.name
  char value;
};

struct Dump {
  std::string timescale;
  std::map<std::string, std::string> names;  // id -> scope.name
  std::vector<Change> changes;                             // $dumpvars included
  std::vector<std::pair<uint64_t, std::string>> bytes;     // the I2C bus's bytes
};

// A small reader of the parts of the format the writer uses.
Dump parse(const std::string& text) {
  Dump dump;
  std::istringstream in(text);
  std::vector<std::string> scopes;
  std::string word;
  uint64_t time = 0;
  bool definitions = true;
  while (in >> word) {
    if (definitions) {
      if (word == "$timescale") in >> dump.timescale;
      if (word == "$scope") {
        std::string kind, name;
        in >> kind >> name;
        scopes.push_back(name);
      }
      if (word == "$upscope") {
        EXPECT_FALSE(scopes.empty()) << "$upscope without $scope";
        if (!scopes.empty()) scopes.pop_back();
      }
      if (word == "$var") {
        std::string type, width, id, name;
        in >> type >> width >> id >> name;
        EXPECT_EQ(width, name == "I2C_BYTE" ? "8" : "1");
        EXPECT_FALSE(dump.names.count(id)) << "id declared twice: " << id;
        std::string path;
        for (const std::string& s : scopes) path += s + ".";
        dump.names[id] = path + name;
      }
      if (word == "$enddefinitions") definitions = false;
      continue;
    }
    if (word[0] == '#') {
      uint64_t t = std::stoull(word.substr(1));
      EXPECT_GE(t, time) << "time went back";
      time = t;
    } else if (word[0] == 'b') {
      std::string id;
      in >> id;
      EXPECT_EQ(dump.names[id], "chip.i2c.I2C_BYTE");
      dump.bytes.emplace_back(time, word.substr(1));
    } else if (word[0] == '0' || word[0] == '1') {
      std::string id = word.substr(1);
      EXPECT_TRUE(dump.names.count(id)) << "undeclared id " << id;
      dump.changes.push_back({time, dump.names[id], word[0]});
    }
  }
  return dump;
}

std::vector<std::pair<uint64_t, char>> changes_of(const Dump& d, const std::string& signal) {
  std::vector<std::pair<uint64_t, char>> out;
  for (const Change& c : d.changes)
    if (c.signal == signal) out.emplace_back(c.time, c.value);
  return out;
}

TEST(Vcd, TheTraceHoldsEveryPinEdgeAtItsTime) {
  harness::TempDir dir;
  Board b;
  VcdWriter vcd;
  ASSERT_TRUE(vcd_open(vcd, dir.file("pins.vcd"), b.p.gpio, b.p.clock_hz, 0));
  b.p.gpio.listeners.push_back(vcd_listener(vcd));
  // A program blinking PE0 every 1000 cycles ...
  b.set_sub(port_e, sub_direction, 0xFE);
  for (int i = 1; i <= 4; ++i) {
    b.run_to(Time(i) * 1000);
    b.write(port_address(port_e, reg_out), uint8_t(i & 1));
  }
  // ... and a byte on TXD0.
  b.enable_alternate(port_a, 0x20);
  b.write(uart_base(0) + uart_brl, 1);
  b.write(uart_base(0) + uart_brh, 0);
  b.write(uart_base(0) + uart_ctl0, ctl0::ten);
  b.write(uart_base(0) + uart_data, 0x0F);
  b.run(1000);
  vcd_close(vcd);

  Dump d = parse(dir.read("pins.vcd"));
  EXPECT_EQ(d.timescale, "1ns");
  using Changes = std::vector<std::pair<uint64_t, char>>;
  // At 20 MHz a cycle is 50 ns. PE0 starts high (pulled up), falls as it
  // becomes an output at 0, then follows the writes.
  EXPECT_EQ(changes_of(d, "chip.port_e.PE0"),
            (Changes{{0, '1'}, {0, '0'}, {50'000, '1'}, {100'000, '0'}, {150'000, '1'},
                     {200'000, '0'}}));
  // 0Fh on TXD0, which is PA5 under its function's name: start bit, four
  // ones, four zeros, stop bit; 16 cycles a bit.
  const uint64_t start = 200'000, bit_ns = 16 * 50;
  const Changes txd = {{0, '1'}, {start, '0'}, {start + bit_ns, '1'}, {start + 5 * bit_ns, '0'},
                       {start + 9 * bit_ns, '1'}};
  EXPECT_EQ(changes_of(d, "chip.port_a.PA5"), txd);
  EXPECT_EQ(changes_of(d, "chip.uart0.TXD0"), txd);
  // Absent pins are not declared.
  for (const auto& [id, name] : d.names) EXPECT_NE(name, "chip.port_h.PH4");
}

// A part at 50h that acknowledges everything.
struct Acknowledging : I2cPart {
  bool answers(uint8_t a) const override { return a == 0x50; }
  bool select(uint8_t, bool, Time) override { return true; }
  bool receive(uint8_t, Time) override { return true; }
  uint8_t send(Time) override { return 0; }
  void stop(Time) override {}
};

// What SCL and SDA show, read as a bus analyser does: S and P where SDA
// falls or rises while SCL is high, each bit as SDA where SCL rises (the
// rise before a STOP took no bit).
std::string decode(const Dump& d) {
  std::string seen;
  char scl = '1', sda = '1';
  for (const Change& c : d.changes) {
    if (c.signal == "chip.i2c.SCL") {
      if (scl == '0' && c.value == '1') seen += sda;
      scl = c.value;
    } else if (c.signal == "chip.i2c.SDA") {
      if (scl == '1' && sda != c.value && c.value == '0') seen += " S ";
      if (scl == '1' && sda != c.value && c.value == '1') seen.back() = 'P';  // not a bit: STOP
      sda = c.value;
    }
  }
  return seen;
}

TEST(Vcd, TheI2cBusLinesAsTheBusDrivesThemAmongThePins) {
  harness::TempDir dir;
  Board b;
  Acknowledging part;
  VcdWriter vcd;
  ASSERT_TRUE(vcd_open(vcd, dir.file("bus.vcd"), b.p.gpio, b.p.clock_hz, 0));
  b.p.gpio.listeners.push_back(vcd_listener(vcd));
  b.p.i2c.trace = vcd_bus_trace(vcd);
  b.p.i2c.parts.push_back(&part);
  b.enable_alternate(port_a, 0xC0);  // PA6 SCL, PA7 SDA
  b.set_sub(port_e, sub_direction, 0xFE);
  b.write(i2c_brh, 0);
  b.write(i2c_brl, 10);  // SCL period: 40 clocks, 2000 ns
  b.write(i2c_ctl, i2cctl::ien);
  // Write 5Ah to the part at 50h; PE0 goes high in the middle of the
  // address byte, before the bus has drawn it.
  b.write(i2c_data, 0xA0);
  b.write(i2c_ctl, i2cctl::ien | i2cctl::start);
  b.run(200);
  b.write(port_address(port_e, reg_out), 1);
  ASSERT_TRUE(b.wait_for(i2c_stat, i2cstat::tdre, 100'000, 5));
  b.write(i2c_data, 0x5A);
  ASSERT_TRUE(b.wait_for(i2c_stat, i2cstat::tdre, 100'000, 5));
  b.write(i2c_ctl, i2cctl::ien | i2cctl::stop);
  b.run(2000);
  vcd_close(vcd);

  Dump d = parse(dir.read("bus.vcd"));  // times never go back (parse checks)
  EXPECT_EQ(decode(d), " S 101000000010110100P");  // address, ACK, 5Ah, ACK
  std::vector<std::pair<uint64_t, char>> scl = changes_of(d, "chip.i2c.SCL");
  EXPECT_EQ(scl, changes_of(d, "chip.port_a.PA6"));
  EXPECT_EQ(changes_of(d, "chip.i2c.SDA"), changes_of(d, "chip.port_a.PA7"));
  // START's SCL falls 3/4 of a period in; the address's first SCL pulse
  // is the second quarter to the fourth of the next period.
  ASSERT_GE(scl.size(), 4u);
  uint64_t start = scl[1].first - 1500;
  EXPECT_EQ(scl[2], (std::pair<uint64_t, char>{start + 2000 + 500, '1'}));
  EXPECT_EQ(scl[3], (std::pair<uint64_t, char>{start + 2000 + 1500, '0'}));
  // The bytes on their signal, each at its first bit; PE0 at its own time.
  ASSERT_EQ(d.bytes.size(), 3u);
  EXPECT_EQ(d.bytes[1], (std::pair<uint64_t, std::string>{start + 2000, "10100000"}));
  EXPECT_EQ(d.bytes[2], (std::pair<uint64_t, std::string>{start + 2000 * 10, "01011010"}));
  std::vector<std::pair<uint64_t, char>> pe0 = changes_of(d, "chip.port_e.PE0");
  ASSERT_EQ(pe0.size(), 3u);  // pulled up, an output at 0, then 1
  EXPECT_GT(pe0[2].first, start + 2000);
  EXPECT_LT(pe0[2].first, start + 2000 * 10);
}

// Two buses drawing at once: what one releases goes out only up to where
// the other still holds, and the times never go back.
TEST(Vcd, EachBusHoldsTheTraceUntilItHasDrawnItsPhase) {
  harness::TempDir dir;
  Board b;
  VcdWriter vcd;
  ASSERT_TRUE(vcd_open(vcd, dir.file("two.vcd"), b.p.gpio, b.p.clock_hz, 0));
  BusTrace bus = vcd_bus_trace(vcd);
  bus.hold(bus.context, Bus::i2c, 100);
  bus.hold(bus.context, Bus::spi, 200);
  vcd_change(vcd, port_e, 0, false, 300);          // a pin of the program's meanwhile
  bus.pin(bus.context, port_a, 6, false, 150);     // the I2C phase's edge
  bus.release(bus.context, Bus::i2c);
  vcd_flush(vcd);
  std::string text = dir.read("two.vcd");
  EXPECT_NE(text.find("\n0" + vcd_id(port_a, 6) + "\n"), std::string::npos) << "I2C's edge is out";
  EXPECT_EQ(text.find("\n0" + vcd_id(port_e, 0) + "\n"), std::string::npos) << "written while SPI holds";
  bus.pin(bus.context, port_c, 5, false, 250);     // the other bus's edge, later
  bus.release(bus.context, Bus::spi);
  vcd_close(vcd);
  Dump d = parse(dir.read("two.vcd"));
  auto at = [&](const std::string& pin) { return changes_of(d, pin).back().first; };
  EXPECT_EQ(at("chip.port_a.PA6"), 150u * 50);
  EXPECT_EQ(at("chip.port_c.PC5"), 250u * 50);
  EXPECT_EQ(at("chip.port_e.PE0"), 300u * 50);
}

TEST(Vcd, AnUnwritableFileIsRefusedWithTheReason) {
  Board b;
  VcdWriter vcd;
  EXPECT_FALSE(vcd_open(vcd, "/nonexistent-dir/pins.vcd", b.p.gpio, b.p.clock_hz, 0));
  EXPECT_FALSE(vcd.error.empty());
}

}  // namespace
}  // namespace vboard::periph::test
