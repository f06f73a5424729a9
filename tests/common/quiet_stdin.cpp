// The layer reads keys from standard input, and the end of standard input
// ends the program with status 0. Unit tests that wait through the layer run
// in this process, so its standard input is made an endless, silent pipe:
// a test never ends the test program by meeting the end of input.
// The locale is C, so what the layer writes into a captured standard output
// is the code page 932 bytes whatever the locale of the user running the
// tests (the programs the tests start get a locale of their own).
#include <stdlib.h>
#include <unistd.h>

namespace {

struct QuietStdin {
  QuietStdin() {
    setenv("LC_ALL", "C", 1);
    int ends[2];
    if (pipe(ends) != 0) return;
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    // ends[1] stays open for the whole run: the pipe never reaches its end.
  }
};

const QuietStdin quiet_stdin;

}  // namespace
