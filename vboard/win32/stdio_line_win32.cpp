// Standard input and output as a line on Windows. A pipe has no handle that
// says it holds bytes, and a read on it cannot be cut short: the layer's
// feed thread reads standard input and holds the bytes. Both ends are
// binary: CR and LF pass as they are.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "layer/win32/stdin_feed.h"
#include "vboard/host.h"
#include "vboard/stdio_line.h"
#include "vboard/win32/stdin_watch.h"

namespace vboard {
namespace {

std::string held;  // bytes the feed gave that the line has not taken yet

}  // namespace

void open_stdio_line(StdioLine& line) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  layer::win32::stdin_feed_start(GetStdHandle(STD_INPUT_HANDLE));
  win32::watch_stdin(layer::win32::stdin_feed_event());
  line.in = stdin_watch;
  line.out = 1;
  line.ended = false;
}

ssize_t stdio_read(StdioLine& line, char* bytes, size_t n) {
  if (line.in < 0) return 0;
  bool ended = layer::win32::stdin_feed_take(held) == layer::win32::Feed::end;
  size_t got = std::min(n, held.size());
  held.copy(bytes, got);
  held.erase(0, got);
  // Bytes still held keep the watch ready: the feed's event says only what
  // the feed itself holds.
  if (!held.empty()) SetEvent(layer::win32::stdin_feed_event());
  if (ended && held.empty()) {
    line.in = -1;
    line.ended = true;
    win32::watch_stdin(nullptr);
  }
  return static_cast<ssize_t>(got);
}

ssize_t stdio_write(StdioLine& line, const char* bytes, size_t n) {
  if (line.out < 0) return static_cast<ssize_t>(n);
  std::fflush(stdout);  // lines printed before keep their place
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (size_t done = 0; done < n;) {
    DWORD put = 0;
    if (!WriteFile(out, bytes + done, static_cast<DWORD>(n - done), &put, nullptr) || put == 0) {
      line.out = -1;
      errno = EPIPE;
      return -1;
    }
    done += put;
  }
  return static_cast<ssize_t>(n);
}

void close_stdio_line(StdioLine& line) {
  line.in = -1;
  line.out = -1;
  win32::watch_stdin(nullptr);
}

}  // namespace vboard
