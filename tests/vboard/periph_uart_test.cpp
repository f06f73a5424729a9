// UART0 as a program drives it and as the host at the far end of the line
// sees it: exact bytes with their chip-time spacing, the port alternate
// functions, overrun, errors, interrupt requests and a baud mismatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vboard/periph_board.h"

namespace vboard::periph::test {
namespace {

constexpr uint16_t data = uart_base(0) + uart_data, status = uart_base(0) + uart_stat0,
                   control0 = uart_base(0) + uart_ctl0, control1 = uart_base(0) + uart_ctl1;
// 20 MHz / (16 x 130) = 9615 baud, 0.2 % from 9600: a bit is 2080 cycles.
constexpr uint16_t divisor_9600 = 130;
constexpr Time bit = 16 * divisor_9600, frame = 10 * bit;

void set_divisor(Board& b, uint16_t divisor) {
  b.write(uart_base(0) + uart_brh, uint8_t(divisor >> 8));
  b.write(uart_base(0) + uart_brl, uint8_t(divisor));
}

// The program's usual start: RXD0/TXD0 on PA4/PA5, baud rate, control 0.
void start_uart0(Board& b, uint8_t ctl0_bits, uint16_t divisor = divisor_9600) {
  b.enable_alternate(port_a, 0x30);
  set_divisor(b, divisor);
  b.write(control0, ctl0_bits);
}

// Sends as a polling program does: wait for TDRE, write the byte.
void print(Board& b, const std::string& text) {
  for (char c : text) {
    ASSERT_TRUE(b.wait_for(status, stat0::tdre, 10 * frame));
    b.write(data, uint8_t(c));
  }
  ASSERT_TRUE(b.wait_for(status, stat0::txe, 10 * frame));
  b.run(frame);  // the host reads the last stop bit after the program saw TXE
}

std::string host_text(const Board& b, int uart = 0) {
  std::string text;
  for (const HostByte& h : b.p.hosts[uart].from_chip) text += char(h.byte);
  return text;
}

std::vector<Time> host_times(const Board& b) {
  std::vector<Time> times;
  for (const HostByte& h : b.p.hosts[0].from_chip) times.push_back(h.time);
  return times;
}

TEST(Uart, GreetingReachesTheHostByteForByteTenBitTimesApart) {
  Board b;
  b.run(1000);
  start_uart0(b, ctl0::ten);
  print(b, "Hello, world!\r\n");
  EXPECT_EQ(host_text(b), "Hello, world!\r\n");
  for (const HostByte& h : b.p.hosts[0].from_chip) EXPECT_FALSE(h.framing_error);
  // The program writes the next byte while the previous one shifts out, so
  // the bytes follow each other without a gap: one frame of chip time apart.
  for (Time gap : spacing(host_times(b))) EXPECT_EQ(gap, frame);
  // The first start bit begins on the write; the line idles high after.
  const std::vector<Edge>& txd = b.pin(port_a, 5);
  ASSERT_FALSE(txd.empty());
  EXPECT_EQ(txd.front().time, 1000u);
  EXPECT_FALSE(txd.front().level);
  EXPECT_TRUE(txd.back().level);
}

TEST(Uart, WithoutTheAlternateFunctionNothingReachesTheLine) {
  Board b;
  set_divisor(b, divisor_9600);
  b.write(control0, ctl0::ten);
  print(b, "lost");  // the transmitter runs: TDRE and TXE come as usual
  EXPECT_EQ(host_text(b), "");
  EXPECT_TRUE(b.pin(port_a, 5).empty());
  // Nor does the host reach the receiver.
  b.write(control0, ctl0::ten | ctl0::ren);
  send_to_uart(b.p, 0, 'x');
  b.run(3 * frame);
  EXPECT_EQ(b.read(status) & stat0::rda, 0);
  // With PA5 on its alternate function the next byte goes out.
  b.enable_alternate(port_a, 0x20);
  print(b, "ok");
  EXPECT_EQ(host_text(b), "ok");
}

TEST(Uart, HostBytesArriveAtTheLineRateAndRequestInterrupts) {
  Board b;
  start_uart0(b, ctl0::ren);
  for (char c : std::string("AB")) send_to_uart(b.p, 0, uint8_t(c));
  std::string got;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(b.wait_for(status, stat0::rda, 3 * frame, 100));
    got += char(b.read(data));
  }
  EXPECT_EQ(got, "AB");
  EXPECT_EQ(b.read(status) & (stat0::rda | stat0::oe | stat0::fe | stat0::pe), 0);
  // One request per byte, one host frame (10 bits at 9600 baud) apart; the
  // first as the receiver reads the middle of its stop bit.
  std::vector<Time> rx = b.requests_of(source::uart0_rx);
  ASSERT_EQ(rx.size(), 2u);
  EXPECT_EQ(rx[0], Time(9.5 * bit));
  EXPECT_EQ(rx[1] - rx[0], 20833u);  // 10 x 20 MHz / 9600, rounded
}

TEST(Uart, BothDirectionsAtOnceLikeAnEcho) {
  Board b;
  start_uart0(b, ctl0::ten | ctl0::ren);
  b.run(1000);
  std::string from_host = "echo me", echoed;
  b.write(data, '>');  // the first start bits of both ends at the same cycle
  for (char c : from_host) send_to_uart(b.p, 0, uint8_t(c));
  while (echoed.size() < from_host.size()) {
    ASSERT_TRUE(b.wait_for(status, stat0::rda, 3 * frame));
    char c = char(b.read(data));
    echoed += c;
    ASSERT_TRUE(b.wait_for(status, stat0::tdre, 3 * frame));
    b.write(data, uint8_t(c));
  }
  b.run(3 * frame);
  EXPECT_EQ(echoed, from_host);
  EXPECT_EQ(host_text(b), ">" + from_host);
}

TEST(Uart, AByteArrivingBeforeTheLastWasReadIsAnOverrun) {
  Board b;
  start_uart0(b, ctl0::ren);
  for (char c : std::string("123")) send_to_uart(b.p, 0, uint8_t(c));
  b.run(4 * frame);  // the program reads too late
  // The first byte is kept and valid; then the overrun shows, with a byte
  // that must be ignored; reading it clears the error.
  EXPECT_EQ(b.read(status) & (stat0::rda | stat0::oe), stat0::rda);
  EXPECT_EQ(b.read(data), '1');
  EXPECT_EQ(b.read(status) & (stat0::rda | stat0::oe), stat0::rda | stat0::oe);
  b.read(data);
  EXPECT_EQ(b.read(status) & (stat0::rda | stat0::oe), 0);
  // Each arrival requested an interrupt: the data and both overruns.
  EXPECT_EQ(b.requests_of(source::uart0_rx).size(), 3u);
}

TEST(Uart, TransmitRequestComesOnceTheStartBitIsOut) {
  Board b;
  start_uart0(b, ctl0::ten);
  b.run(500);
  b.write(data, 'a');
  EXPECT_EQ(b.read(status) & stat0::tdre, 0);
  b.run(bit);
  EXPECT_NE(b.read(status) & stat0::tdre, 0);
  EXPECT_EQ(b.read(status) & stat0::txe, 0);  // still shifting
  EXPECT_EQ(b.requests_of(source::uart0_tx), std::vector<Time>{500 + bit});
}

TEST(Uart, ReceiveErrorsAreReportedWithTheByte) {
  struct Case {
    const char* what;
    uint8_t ctl0;
    int byte;  // -1: a break
    uint8_t flags;
  };
  const Case cases[] = {
      {"plain byte", ctl0::ren, 'C', stat0::rda},
      // Even parity: the host's stop bit (1) stands where the parity bit is.
      {"parity as expected", ctl0::ren | ctl0::pen, 'C', stat0::rda},  // three ones
      {"parity error", ctl0::ren | ctl0::pen, 'A', stat0::rda | stat0::pe},  // two ones
      {"break", ctl0::ren, -1, stat0::rda | stat0::fe | stat0::brkd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    start_uart0(b, c.ctl0);
    if (c.byte < 0)
      host_send_break(b.p.hosts[0], 20, b.p.now);
    else
      send_to_uart(b.p, 0, uint8_t(c.byte));
    b.run(3 * frame);
    EXPECT_EQ(b.read(status) & 0xF8, c.flags);
    EXPECT_EQ(b.read(data), c.byte < 0 ? 0 : c.byte);
    EXPECT_EQ(b.requests_of(source::uart0_rx).size(), 1u);
  }
}

TEST(Uart, DataOnlyInterruptsCanBeTurnedOffLeavingErrors) {
  Board b;
  start_uart0(b, ctl0::ren);
  b.write(control1, ctl1::rdairq);
  send_to_uart(b.p, 0, 'q');
  b.run(2 * frame);
  EXPECT_TRUE(b.requests_of(source::uart0_rx).empty());
  b.read(data);
  host_send_break(b.p.hosts[0], 20, b.p.now);
  b.run(3 * frame);
  EXPECT_EQ(b.requests_of(source::uart0_rx).size(), 1u);
}

TEST(Uart, ABaudRateFarFromTheHostsGarblesTheBytes) {
  struct Case {
    uint16_t divisor;  // at 20 MHz
    bool clean;
  };
  const Case cases[] = {
      {130, true},   // 9615 baud, +0.2 %
      {127, true},   // 9843 baud, +2.5 %
      {136, true},   // 9191 baud, -4.3 %
      {120, false},  // 10417 baud, +8.5 %
      {65, false},   // 19231 baud
      {260, false},  // 4808 baud
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor);
    Board b;
    start_uart0(b, ctl0::ten | ctl0::ren, c.divisor);
    print(b, "Hello");
    EXPECT_EQ(host_text(b) == "Hello", c.clean) << host_text(b);
    // The other way, the host's bytes at 9600 into the program's receiver.
    std::string got;
    for (char ch : std::string("Hello")) {
      send_to_uart(b.p, 0, uint8_t(ch));
      b.run(2 * frame);
      if (b.read(status) & stat0::rda) got += char(b.read(data));
    }
    EXPECT_EQ(got == "Hello", c.clean) << got;
  }
}

TEST(Uart, LoopbackKeepsTheBytesInsideTheChip) {
  Board b;
  start_uart0(b, ctl0::ten | ctl0::ren | ctl0::lben | ctl0::pen | ctl0::psel);
  b.write(data, 0x5A);
  ASSERT_TRUE(b.wait_for(status, stat0::rda, 2 * frame));
  EXPECT_EQ(b.read(status) & (stat0::pe | stat0::fe), 0);
  EXPECT_EQ(b.read(data), 0x5A);
  EXPECT_TRUE(b.pin(port_a, 5).empty());
  EXPECT_EQ(host_text(b), "");
}

TEST(Uart, ClearToSendHoldsTheTransmitterUntilCtsIsLow) {
  Board b;
  attach_host(b.p, 0, false);  // nobody holds CTS low: the pin floats high
  b.enable_alternate(port_a, 0x08);  // CTS0 on PA3
  start_uart0(b, ctl0::ten | ctl0::ctse);
  b.write(data, 'c');
  b.run(3 * frame);
  EXPECT_TRUE(b.pin(port_a, 5).empty());
  EXPECT_NE(b.read(status) & stat0::cts, 0);
  attach_host(b.p, 0, true);  // the terminal is there: CTS goes low
  b.run(2 * frame);
  EXPECT_EQ(host_text(b), "c");
  EXPECT_EQ(b.read(status) & stat0::cts, 0);
}

TEST(Uart, MultiprocessorModeKeepsOnlyBytesForItsAddress) {
  Board b;
  start_uart0(b, ctl0::ten | ctl0::ren | ctl0::lben);
  b.write(uart_base(0) + uart_addr, 0x42);
  const uint8_t mp = ctl1::mpen | ctl1::mpmd1;  // mode 10: matching address and its data
  auto send = [&](uint8_t byte, bool address) {
    b.write(control1, address ? mp | ctl1::mpbt : mp);
    b.write(data, byte);
    b.run(frame + 2 * bit);
  };
  std::string kept;
  auto take = [&] {
    if (b.read(status) & stat0::rda) kept += char(b.read(data));
  };
  send(0x41, true), take(), send('x', false), take();  // another node's address
  send(0x42, true), take(), send('y', false), take();
  EXPECT_EQ(kept, "By");
  EXPECT_EQ(b.requests_of(source::uart0_rx).size(), 2u);
}

TEST(Uart, BaudRateGeneratorServesAsATimerWhenTheReceiverIsOff) {
  Board b;
  set_divisor(b, 1000);
  b.write(control1, ctl1::brgctl);
  b.run(3500);
  EXPECT_EQ(b.requests_of(source::uart0_rx), (std::vector<Time>{1000, 2000, 3000}));
  // The baud rate registers now read the generator's count.
  uint16_t count = uint16_t(b.read(uart_base(0) + uart_brh) << 8 | b.read(uart_base(0) + uart_brl));
  EXPECT_EQ(count, 500);
}

TEST(Uart, RegistersStartAtTheirResetValues) {
  Board b;
  const uint16_t base = uart_base(1);
  EXPECT_EQ(b.read(base + uart_stat0) & 0xFE, stat0::tdre | stat0::txe);
  EXPECT_EQ(b.read(base + uart_ctl0), 0);
  EXPECT_EQ(b.read(base + uart_ctl1), 0);
  EXPECT_EQ(b.read(base + uart_stat1), 0);
  EXPECT_EQ(b.read(base + uart_addr), 0);
  EXPECT_EQ(b.read(base + uart_brh), 0xFF);
  EXPECT_EQ(b.read(base + uart_brl), 0xFF);
}

TEST(Uart, Uart1ReachesItsOwnHostOnPortD) {
  Board b;
  attach_host(b.p, 1, true);
  b.enable_alternate(port_d, 0x30);
  b.write(uart_base(1) + uart_brh, 0);
  b.write(uart_base(1) + uart_brl, divisor_9600);
  b.write(uart_base(1) + uart_ctl0, ctl0::ten);
  b.write(uart_base(1) + uart_data, 'D');
  b.run(2 * frame);
  EXPECT_EQ(host_text(b, 1), "D");
  EXPECT_EQ(host_text(b, 0), "");
  EXPECT_EQ(b.requests_of(source::uart1_tx).size(), 1u);
}

}  // namespace
}  // namespace vboard::periph::test
