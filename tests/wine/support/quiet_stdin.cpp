// The Windows form of the test programs' silent standard input: an endless
// pipe whose writing end stays open for the whole run, so that no test ends
// the test program by meeting the end of input.
//
// Files open in binary mode by default: GoogleTest reads a captured standard
// output back with fopen(name, "r"), which on Windows would turn the
// programs' CR LF into LF.
#include <windows.h>

#include <fcntl.h>
#include <stdlib.h>

namespace {

struct QuietStdin {
  QuietStdin() {
    _fmode = _O_BINARY;
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, nullptr, 0)) SetStdHandle(STD_INPUT_HANDLE, read_end);
  }
};

const QuietStdin quiet_stdin;

}  // namespace
