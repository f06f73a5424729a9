// The console's portable logic: print zones, column counters and the line
// editor, without a terminal.
#include <gtest/gtest.h>

#include <vector>

#include "layer/columns.h"
#include "layer/console.h"
#include "layer/files.h"
#include "layer/line_ends.h"
#include "layer/line_editor.h"
#include "pty_harness.h"

namespace {

using namespace layer;

TEST(Zones, NextZoneFill) {
  struct Case {
    int column, width;
    std::string fill;
  };
  const std::vector<Case> cases = {
      {0, 80, std::string(14, ' ')}, {13, 80, " "},  {14, 80, std::string(14, ' ')},
      {27, 80, " "},                 {55, 80, " "},  {56, 80, "\r\n"},
      {56, 0, std::string(14, ' ')}, {200, 0, std::string(10, ' ')}, {0, 20, "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::next_zone_fill(c.column, c.width), c.fill) << c.column << " of " << c.width;
  }
}

TEST(Zones, ColumnCounterRestartsAtCrAndLf) {
  EXPECT_EQ(detail::advance_column(0, "abc"), 3);
  EXPECT_EQ(detail::advance_column(5, "ab\rc"), 1);
  EXPECT_EQ(detail::advance_column(5, "ab\n"), 0);
  EXPECT_EQ(detail::advance_column(2, "\t\b"), 4);
}

// Output to a file or pipe on Linux: CR LF pairs become LF, also when the
// pair is split over two writes (the terminal shows received bytes one by
// one); any other CR stays.
TEST(LineEnds, CrLfPairsBecomeLf) {
  struct Case {
    std::vector<std::string> pieces;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"a\r\nb\r\n"}, "a\nb\n"},
      {{"a\r", "\nb"}, "a\nb"},
      {{"a\r", "b\r", "\r", "\n"}, "a\rb\r\n"},
      {{"\n\r\r\n"}, "\n\r\n"},
      {{"a\rb\n\r"}, "a\rb\n"},  // the last CR still waits
  };
  for (const Case& c : cases) {
    bool cr_waiting = false;
    std::string out;
    for (const std::string& piece : c.pieces) out += detail::lf_line_ends(piece, cr_waiting);
    EXPECT_EQ(out, c.out) << c.pieces.front();
  }
}

TEST(Zones, FilesCountTheirOwnColumns) {
  harness::TempDir dir;
  ASSERT_EQ(open_file(dir.file("Z.TXT"), Mode::output, 9), 0);
  print_text(9, "Source file =", Ending::next_zone);
  print_text(9, "X", Ending::line_end);
  print_text(9, "A", Ending::next_zone);
  print_unsigned(9, 7, Ending::next_zone);
  print_text(9, std::string(60, '-'), Ending::next_zone);  // a file has no width
  close_file(9);
  EXPECT_EQ(dir.read("Z.TXT"), "Source file = X\r\nA" + std::string(13, ' ') + "7" +
                                   std::string(13, ' ') + std::string(60, '-') + std::string(10, ' '));
}

struct EditRun {
  std::string text;
  std::string echo;
  bool done = false;
};

EditRun edit(const std::vector<int32_t>& keys) {
  EditRun run;
  detail::LineEdit line;
  for (int32_t key : keys) {
    if (detail::edit_line(line, key, run.echo) == detail::EditResult::done) {
      run.done = true;
      break;
    }
  }
  run.text = line.text;
  return run;
}

std::vector<int32_t> typed(std::string_view text) {
  std::vector<int32_t> keys;
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

std::vector<int32_t> operator+(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LineEditor, EditsTheAnswer) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Backspace deletes before the cursor", typed("abc") + std::vector<int32_t>{8}, "ab"},
      {"Backspace at the start does nothing", std::vector<int32_t>{8} + typed("a"), "a"},
      {"Esc erases the whole answer", typed("abc") + std::vector<int32_t>{27} + typed("d"), "d"},
      {"insert at the cursor", typed("abc") + std::vector<int32_t>{key_left, key_left} + typed("X"), "aXbc"},
      {"Home then Delete", typed("ab") + std::vector<int32_t>{key_home, key_delete}, "b"},
      {"End after Home", typed("ab") + std::vector<int32_t>{key_home, key_end} + typed("c"), "abc"},
      {"Backspace in the middle", typed("abcd") + std::vector<int32_t>{key_left, 8}, "abd"},
      {"other keys do nothing", typed("a") + std::vector<int32_t>{9, 1, key_up, key_f1}, "a"},
      {"blanks and commas are kept", typed(" a, b "), " a, b "},
      {"a two-byte character goes as one", typed("a\x93\xfa") + std::vector<int32_t>{8}, "a"},
      {"Left steps over a two-byte character",
       typed("\x93\xfa") + std::vector<int32_t>{key_left} + typed("b"), "b\x93\xfa"},
      // A lead byte typed in front of "b" pairs with it; Backspace then
      // takes only the typed byte (it used to step before the start).
      {"Backspace after a lone lead byte typed before a character",
       typed("b") + std::vector<int32_t>{key_home} + typed("\x93") + std::vector<int32_t>{8}, "b"},
  };
  for (const Case& c : cases) {
    EditRun run = edit(c.keys + std::vector<int32_t>{13});
    EXPECT_TRUE(run.done) << c.name;
    EXPECT_EQ(run.text, c.text) << c.name;
  }
}

// A lead byte typed last has no second byte yet, so it is a character of
// its own: Left and Right step over it alone, the cursor never leaves the
// answer, and the next key goes in after it. A Latin-1 letter typed on a
// terminal that is not UTF-8 is such a byte.
TEST(LineEditor, ALeadByteAtTheEndIsOneCharacter) {
  for (char lead : {'\x81', '\x9f', '\xe0', '\xe9', '\xfc'}) {
    detail::LineEdit line;
    std::string echo;
    for (int32_t key : typed(std::string("a") + lead) + std::vector<int32_t>{key_left, key_right, 'x'}) {
      ASSERT_NO_THROW(detail::edit_line(line, key, echo)) << "lead " << int(uint8_t(lead));
      ASSERT_LE(line.cursor, line.text.size()) << "lead " << int(uint8_t(lead));
    }
    EXPECT_EQ(line.text, std::string("a") + lead + "x");
    EXPECT_EQ(line.cursor, 3u);
    EXPECT_EQ(echo, std::string("a") + lead + "\b" + lead + "x");
  }
}

TEST(LineEditor, EchoRedrawsTheRestOfTheLine) {
  EXPECT_EQ(edit(typed("ab")).echo, "ab");
  // Insert before "bc": the byte, the rest, then back to the cursor.
  EXPECT_EQ(edit(typed("abc") + std::vector<int32_t>{key_left, key_left} + typed("X")).echo,
            "abc\b\bXbc\b\b");
  // Backspace at the end: back, blank it, back again.
  EXPECT_EQ(edit(typed("ab") + std::vector<int32_t>{8}).echo, "ab\b \b");
  // Esc: to the start, blank the answer, back to the start.
  EXPECT_EQ(edit(typed("abc") + std::vector<int32_t>{key_left, 27}).echo, "abc\b\b\b   \b\b\b");
}

TEST(LineEditor, EnterEndsAndLineFeedToo) {
  EXPECT_TRUE(edit({13}).done);
  EXPECT_TRUE(edit({10}).done);
  EXPECT_FALSE(edit(typed("x")).done);
}

}  // namespace
