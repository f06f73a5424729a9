// sunap, the serial terminal: connects the console to the board's program.
//
// 1. Clear the screen and print the banner.
// 2. Ask for the port until the answer is 1-99; open it at 9600 baud
//    ("Error" and the end when it cannot be opened).
// 3. "Ready", then the pass-through loop with its "~" menu until the user
//    quits.
#include "layer/banner.h"
#include "layer/command_line.h"
#include "layer/console.h"
#include "terminal/port.h"
#include "terminal/session.h"

namespace {

constexpr std::string_view help =
    "Usage: sunap\n"
    "A serial terminal for the program running on a Z8 Encore! board, at 9600\n"
    "baud. It asks for the COM port number (1-99; on Linux a link COMn in the\n"
    "current folder, else /dev/ttyUSB(n-1), /dev/ttyACM(n-1), /dev/ttyS(n-1)),\n"
    "then sends every key to the board and shows every byte it sends. \"~\" opens\n"
    "the menu: 1 save what the board sends between two \"~\" into a file,\n"
    "2 send a text file, 3 quit. Ctrl+C ends it at once.\n"
    "The exit status is always 0. Other arguments are ignored. See man sunap.\n";

}  // namespace

int main(int argc, char** argv) {
  layer::answer_help_or_version(argc, argv, "sunap", help);
  layer::show_banner(" SUNAP! Ver2.0 ");
  sunap::open_board_port();
  layer::print_text(layer::console, "Ready", layer::Ending::line_end);
  sunap::run_pass_through();
}
