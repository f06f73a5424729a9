// The console's byte rules on a real console screen buffer: what each
// control byte does, wrapping at the right edge, scrolling at the bottom,
// and clearing the window. They need a console: under Wine, one on a
// terminal (CTest runs them through `script`, with EZ8_REQUIRE_CONSOLE set so
// a missing console fails instead of skipping).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "layer/win32/win32.h"

namespace {

constexpr SHORT width = 20, height = 4;

// A screen buffer of width x height in the output mode the layer sets.
struct Screen {
  Screen() {
    AllocConsole();  // the test program may have no console of its own
    handle = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    SMALL_RECT window{0, 0, width - 1, height - 1};
    SetConsoleWindowInfo(handle, TRUE, &window);
    SetConsoleScreenBufferSize(handle, COORD{width, height});
    SetConsoleMode(handle, ENABLE_WRAP_AT_EOL_OUTPUT);
  }
  ~Screen() { CloseHandle(handle); }

  bool usable() const {
    DWORD done = 0;
    return WriteConsoleA(handle, "", 0, &done, nullptr) != 0;
  }

  // The row's characters without the blanks at its end.
  std::string row(SHORT y) const {
    std::string text(width, ' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterA(handle, text.data(), width, COORD{0, y}, &got);
    text.resize(got);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (SHORT y = 0; y < height; ++y) all.push_back(row(y));
    return all;
  }
  COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle, &info);
    return info.dwCursorPosition;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
};

class ConsoleOutput : public testing::Test {
 protected:
  void SetUp() override {
    if (Screen().usable()) return;
    if (std::getenv("EZ8_REQUIRE_CONSOLE")) FAIL() << "no console to write on";
    GTEST_SKIP() << "no console here; run on a terminal";
  }
};

TEST_F(ConsoleOutput, ControlBytesWrapAndScroll) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
    SHORT x, y;  // the cursor after them
  };
  const Case cases[] = {
      {"BS moves left, erases nothing", "AB\bC", {"AC", "", "", ""}, 2, 0},
      {"BS stops at the left edge", "\b\bX", {"X", "", "", ""}, 1, 0},
      {"TAB blanks to the next multiple of 8", "A\tB\tC", {"A       B       C", "", "", ""}, 17, 0},
      {"TAB at the right edge", std::string(19, '.') + "\tZ", {std::string(19, '.'), "Z", "", ""}, 1, 1},
      {"CR to the left edge", "ABC\rX", {"XBC", "", "", ""}, 1, 0},
      {"LF to the next line's left edge", "AB\nC", {"AB", "C", "", ""}, 1, 1},
      {"BEL shows nothing", "A\aB", {"AB", "", "", ""}, 2, 0},
      {"other control bytes are characters", "A\x1b" "B", {"A\x1b" "B", "", "", ""}, 3, 0},
      {"wrap at the right edge", std::string(22, 'w'), {std::string(20, 'w'), "ww", "", ""}, 2, 1},
      {"LF on the last line scrolls", "1\n2\n3\n4\n5", {"2", "3", "4", "5"}, 1, 3},
  };
  for (const Case& c : cases) {
    Screen screen;
    layer::win32::console_write(screen.handle, c.bytes);
    EXPECT_EQ(screen.rows(), c.rows) << c.name;
    EXPECT_EQ(screen.cursor().X, c.x) << c.name;
    EXPECT_EQ(screen.cursor().Y, c.y) << c.name;
  }
}

TEST_F(ConsoleOutput, ClearBlanksTheWindowAndHomesTheCursor) {
  Screen screen;
  layer::win32::console_write(screen.handle, "one\ntwo\nthree");
  layer::win32::console_clear(screen.handle);
  EXPECT_EQ(screen.rows(), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(screen.cursor().X, 0);
  EXPECT_EQ(screen.cursor().Y, 0);
  EXPECT_EQ(layer::win32::console_columns(screen.handle), width);
}

}  // namespace
