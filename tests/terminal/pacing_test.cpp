// The sending pace: after each byte sent to the board, a fixed number of
// port status queries, counted by the layer. A slow board needs all of them:
// with a tenth as many the pace is barely slower than the line and the board
// loses characters.
#include <gtest/gtest.h>

#include "layer/files.h"
#include "layer/serial.h"
#include "pty_harness.h"
#include "terminal/link.h"
#include "terminal/port.h"
#include "terminal/sending.h"

namespace {

TEST(SendingPace, EveryByteIsFollowedBy10001StatusQueries) {
  harness::TempDir dir;
  harness::InDir in_dir(dir.path());
  harness::LinkedPty board(dir.path(), 4);
  ASSERT_EQ(layer::open_serial(sunap::device_text_for(4), sunap::port_file), 0);
  sunap::send_paced("AB\r");
  EXPECT_EQ(layer::status_queries(sunap::port_file), 3 * 10001);
  EXPECT_EQ(board.receive(3), "AB\r");
  layer::close_file(sunap::port_file);
  EXPECT_EQ(layer::status_queries(sunap::port_file), 0);
}

}  // namespace
