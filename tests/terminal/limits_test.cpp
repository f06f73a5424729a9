// The terminal at the edges of what it takes: a block far larger than any
// board sends, captured between its two "~" and saved intact.
#include <gtest/gtest.h>

#include "session.h"

namespace {

using namespace sunap_test;

// Every byte value but "~", then lines of text: one megabyte in all.
std::string big_block() {
  std::string block;
  for (int b = 0; b < 256; ++b)
    if (b != '~') block += static_cast<char>(b);
  block += "\r\n";
  for (int line = 0; block.size() < (1u << 20); ++line)
    block += "line " + std::to_string(line) + " of the block, 0123456789ABCDEF\r\n";
  block.resize(1u << 20);
  return block;
}

TEST(BoardToPcLimits, AMegabyteBlockIsSavedIntact) {
  harness::TempDir blocks;
  const std::string block = big_block();
  blocks.write("block.bin", block);
  BoardSession s({"--block", blocks.file("block.bin")});
  open_port(*s.sunap);
  s.sunap->type("~");
  ASSERT_TRUE(s.sunap->wait_for(menu_prompt));
  s.sunap->type("1\r");
  // Generous: the whole block crosses the line before the question comes.
  ASSERT_TRUE(s.sunap->wait_for("Save file name?", 120000));
  s.sunap->type("cap.bin\r");
  ASSERT_TRUE(wait_shown(*s.sunap, "Ready\r\n", 120000));
  EXPECT_TRUE(s.dir.read("cap.bin") == block + "\r\n");
  s.sunap->type("~3\r");
  EXPECT_EQ(s.sunap->wait_exit(), 0);
}

}  // namespace
