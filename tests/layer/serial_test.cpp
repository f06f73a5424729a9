// The serial device: device texts, and the read and write rules over a real
// pseudo-terminal linked as COMn.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

#include "layer/console.h"
#include "layer/files.h"
#include "layer/posix/port_path.h"
#include "layer/serial.h"
#include "pty_harness.h"

namespace {

using namespace layer;

TEST(DeviceText, ShapesAndDefaults) {
  struct Case {
    const char* text;
    bool ok;
    DeviceSettings want;
  };
  //            port baud   parity bits stop*2 dsr  cts
  const std::vector<Case> cases = {
      {"COM1:19200,N,8,1,DS0", true, {1, 19200, 'N', 8, 2, 0, 1000}},
      {"COM3:9600,N,8,,DS0", true, {3, 9600, 'N', 8, 2, 0, 1000}},
      {"com3:9600,n,8,1,ds0", true, {3, 9600, 'N', 8, 2, 0, 1000}},
      {"COM2:", true, {2, 300, 'E', 7, 2, -1, 1000}},
      {"COM2:110", true, {2, 110, 'E', 7, 4, -1, 1000}},
      {"COM2: 4800 ,\to , 5 , 1.5", true, {2, 4800, 'O', 5, 3, -1, 1000}},
      {"COM12:9600,M,6,2,CS0,RS", true, {12, 9600, 'M', 6, 4, -1, 0}},
      {"COM3:9600,X,8,1", false, {}},
      {"COM3:9600,N,8,3", false, {}},
      {"COM3:9600,N,9,1", false, {}},
      {"COM3:96OO,N,8,1", false, {}},
      {"COM3:9600,NO,8,1", false, {}},
      {"COM3:9600,N,8,1,XY", false, {}},
      {"COM3:9600,N,8,1,DS", false, {}},
      {"COM:9600,N,8,1", false, {}},
      {"COM3", false, {}},
      {"LPT1:9600,N,8,1", false, {}},
      {"COM3 :9600,N,8,1", false, {}},
  };
  for (const Case& c : cases) {
    DeviceSettings got;
    got.port = -7;  // must stay untouched on a failure
    ASSERT_EQ(parse_device_text(c.text, got), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(got.port, -7) << c.text;
      continue;
    }
    EXPECT_EQ(got.port, c.want.port) << c.text;
    EXPECT_EQ(got.baud, c.want.baud) << c.text;
    EXPECT_EQ(got.parity, c.want.parity) << c.text;
    EXPECT_EQ(got.data_bits, c.want.data_bits) << c.text;
    EXPECT_EQ(got.stop_bits_x2, c.want.stop_bits_x2) << c.text;
    EXPECT_EQ(got.dsr_ms, c.want.dsr_ms) << c.text;
    EXPECT_EQ(got.cts_ms, c.want.cts_ms) << c.text;
  }
}

class SerialLine : public ::testing::Test {
 protected:
  harness::TempDir dir;
  harness::InDir in_dir{dir.path()};
  std::optional<harness::LinkedPty> line{std::in_place, dir.path(), 7};
  harness::LinkedPty& peer = *line;

  void SetUp() override { ASSERT_EQ(open_serial("COM7:9600,N,8,1,DS0", 1), 0); }
  void TearDown() override { close_file(1); }

  // Waits (no limit but a hang) until the device has received bytes.
  void wait_for_bytes() {
    for (int guard = 0; at_end(1) != 0 && guard < 100; ++guard) wait_for_activity(1, 100);
    ASSERT_EQ(at_end(1), 0);
  }
};

TEST_F(SerialLine, PortPathPrefersTheEntryInTheDirectory) {
  EXPECT_EQ(serial_port_path(7), "COM7");
  EXPECT_EQ(serial_port_path(0), "");
  EXPECT_EQ(serial_port_path(999), "");
  EXPECT_NE(open_serial("COM999:9600,N,8,1,DS0", 2), 0) << "a port that does not exist";
  EXPECT_EQ(at_end(2), -1);
  dir.write("COM5", "a plain file");
  EXPECT_NE(open_serial("COM5:9600,N,8,1,DS0", 2), 0) << "not a serial line";
  EXPECT_NE(open_serial("COM7:9600,X,8,1", 2), 0) << "a bad device text opens nothing";
}

// Without a COMn entry, port n is the first of ttyUSB(n-1), ttyACM(n-1) and
// ttyS(n-1) in the system's device folder: port 1 of a lone USB adapter is
// ttyUSB0. A folder of stand-in entries plays the device folder.
TEST(PortPath, FallsBackToTheDevicesNumberedFromZero) {
  struct Case {
    std::vector<std::string> devices;
    int port;
    std::string want;  // "" when no device names the port
  };
  const std::vector<Case> cases = {
      {{"ttyUSB0", "ttyACM0", "ttyS0"}, 1, "ttyUSB0"},
      {{"ttyACM0", "ttyS0"}, 1, "ttyACM0"},
      {{"ttyS0", "ttyUSB1"}, 1, "ttyS0"},
      {{"ttyS0", "ttyUSB1"}, 2, "ttyUSB1"},
      {{"ttyACM9", "ttyS9"}, 10, "ttyACM9"},
      {{"ttyUSB0"}, 2, ""},
      {{"ttyUSB0", "ttyS0"}, 0, ""},
      {{}, 1, ""},
  };
  harness::TempDir here;  // a current directory without COMn entries
  harness::InDir in_here(here.path());
  for (const Case& c : cases) {
    harness::TempDir dev;
    std::string names;
    for (const std::string& name : c.devices) {
      dev.write(name, "");
      names += name + " ";
    }
    std::string want = c.want.empty() ? "" : dev.file(c.want);
    EXPECT_EQ(posix::port_device_path(c.port, dev.path()), want) << "port " << c.port << " of " << names;
  }
  harness::TempDir dev;
  dev.write("ttyUSB0", "");
  here.write("COM1", "");
  EXPECT_EQ(posix::port_device_path(1, dev.path()), "COM1") << "the entry here comes first";
}

// A port that does not open says why, naming what COMn was looked up as.
TEST_F(SerialLine, AFailedOpenSaysWhyAndWhatThePortWasLookedUpAs) {
  dir.write("COM5", "a plain file");
  ASSERT_EQ(symlink("/dev/pts/none", "COM6"), 0);
  struct Case {
    const char* device;
    OpenFailure why;
    std::string says;
  };
  const Case cases[] = {
      {"COM7:9600,N,8,1,DS0", OpenFailure::in_use,
       "COM7 (./COM7 -> " + peer.slave_path() + ") is in use by another program."},
      {"COM5:9600,N,8,1,DS0", OpenFailure::not_a_port, "COM5 (./COM5) is not a serial port."},
      {"COM6:9600,N,8,1,DS0", OpenFailure::no_such_port, "COM6 (./COM6 -> /dev/pts/none): no such port."},
      {"COM98:9600,N,8,1,DS0", OpenFailure::no_such_port,
       "COM98 (looked for COM98 in this folder, /dev/ttyUSB97, /dev/ttyACM97 and /dev/ttyS97): no "
       "such port."},
      {"COM7:12345,N,8,1,DS0", OpenFailure::in_use, ""},  // held: checked before the settings
  };
  for (const Case& c : cases) {
    int status = open_serial(c.device, 2);
    EXPECT_EQ(status, static_cast<int>(c.why)) << c.device;
    if (!c.says.empty()) {
      EXPECT_EQ(open_failure_text(c.device, status), c.says) << c.device;
    }
  }
  close_file(1);
  int status = open_serial("COM7:12345,N,8,1,DS0", 2);
  EXPECT_EQ(status, static_cast<int>(OpenFailure::refused));
  EXPECT_EQ(open_failure_text("COM7:12345,N,8,1,DS0", status),
            "COM7 (./COM7 -> " + peer.slave_path() + ") did not take the settings 12345,N,8,1,DS0.");
  ASSERT_EQ(open_serial("COM7:9600,N,8,1,DS0", 1), 0);
}

TEST_F(SerialLine, AtEndTellsWhetherBytesAreWaiting) {
  EXPECT_EQ(at_end(1), 1);
  peer.send("A");
  wait_for_bytes();
  EXPECT_EQ(read_byte(1), 'A');
  EXPECT_EQ(at_end(1), 1);
}

TEST_F(SerialLine, ReadBytesTakesAtMostTheCount) {
  peer.send("ABC");
  wait_for_bytes();
  EXPECT_EQ(read_bytes(1, 1), "A");
  EXPECT_EQ(read_bytes(1, 2), "BC");
}

TEST_F(SerialLine, AGapEndsARead) {
  // The later bytes go out only after the read has returned: had the read
  // waited for them instead of ending on the gap, it would never return.
  peer.send("AB");
  EXPECT_EQ(read_bytes(1, 10), "AB");
  peer.send("CD");
  EXPECT_EQ(read_bytes(1, 10), "CD");
}

TEST_F(SerialLine, ReadByteWaitsForTheFirstByte) {
  std::thread late([this] {
    peer.receive(1);  // the program has written its request
    peer.send("Z");
  });
  print_text(1, "?");
  EXPECT_EQ(read_byte(1), 'Z');
  late.join();
}

TEST_F(SerialLine, ReadWithinADeadline) {
  uint8_t byte = 0;
  EXPECT_EQ(read_byte_within(1, 50, byte), ReadResult::timeout);
  peer.send("Q");
  EXPECT_EQ(read_byte_within(1, 10000, byte), ReadResult::ok);
  EXPECT_EQ(byte, 'Q');
}

TEST_F(SerialLine, WritesGoOutUnchanged) {
  print_text(1, std::string("AT\r\n\x00\xff", 6));
  print_text(1, "X", Ending::line_end);
  EXPECT_EQ(peer.receive(9), std::string("AT\r\n\x00\xff" "X\r\n", 9));
}

TEST_F(SerialLine, ThePortIsHeldExclusively) {
  EXPECT_NE(open_serial("COM7:9600,N,8,1,DS0", 2), 0);
  // The failed open leaves the holder's exclusive use in place for every
  // other program too (root may still open it; the line then says so).
  int other = open(peer.slave_path().c_str(), O_RDWR | O_NOCTTY);
  if (other >= 0) {
    int exclusive = 0;
    EXPECT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    close(other);
  } else {
    EXPECT_EQ(errno, EBUSY);
  }
  close_file(1);
  EXPECT_EQ(open_serial("COM7:9600,N,8,1,DS0", 2), 0) << "free again after close";
  close_file(2);
  ASSERT_EQ(open_serial("COM7:9600,N,8,1,DS0", 1), 0);
}

TEST_F(SerialLine, DiscardDropsWhatHasArrived) {
  peer.send("late bytes");
  wait_for_bytes();
  EXPECT_TRUE(discard_input(1, 50));
  EXPECT_EQ(at_end(1), 1);
  send_break(1);  // a pseudo-terminal has no break: the line just goes on
  peer.send("K");
  EXPECT_EQ(read_byte(1), 'K');
}

// A far end that keeps sending (a chip still in the middle of a long dump)
// is given up after a bounded time instead of holding the program.
TEST_F(SerialLine, DiscardGivesUpOnALineThatNeverFallsQuiet) {
  std::atomic<bool> done{false};
  std::thread talker([this, &done] {
    while (!done) {
      peer.send("x");
      poll(nullptr, 0, 1);  // a byte a millisecond: never 50 ms of quiet
    }
  });
  EXPECT_FALSE(discard_input(1, 50));
  done = true;
  talker.join();
}

TEST_F(SerialLine, AWriteNobodyTakesIsDroppedInsteadOfHanging) {
  close_file(1);
  ASSERT_EQ(open_serial("COM7:9600,N,8,1,CS100", 1), 0);
  print_text(1, std::string(1 << 20, 'x'));  // far more than the line holds
  EXPECT_LT(peer.received().size(), size_t{1} << 20);
}

TEST_F(SerialLine, ALongWriteToASlowReaderLosesNothing) {
  // The line takes the bytes at its own pace, far longer in all than the
  // CTS time; only a line that takes nothing for that long loses bytes.
  close_file(1);
  ASSERT_EQ(open_serial("COM7:9600,N,8,1,CS100", 1), 0);
  const std::string text(256 * 1024, 'x');
  std::thread reader([this, &text] {
    size_t have = 0;
    while (have < text.size()) {
      size_t now = peer.receive(have + 1, 5000).size();  // one chunk at most
      if (now == have) return;
      have = now;
      poll(nullptr, 0, 10);  // the slow line
    }
  });
  print_text(1, text);
  reader.join();
  EXPECT_EQ(peer.received().size(), text.size());
}

TEST_F(SerialLine, AHungUpLineIsGone) {
  EXPECT_FALSE(device_gone(1));
  line.reset();  // the far end closes the line for good
  EXPECT_EQ(read_bytes(1, 4), "");
  EXPECT_TRUE(device_gone(1));
  uint8_t byte = 0;
  EXPECT_EQ(read_byte_within(1, 10000, byte), ReadResult::gone);
  Activity activity = wait_for_activity(1, 100);
  EXPECT_FALSE(activity.device) << "a gone device is not watched";
}

}  // namespace
