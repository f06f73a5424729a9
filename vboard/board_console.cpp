// The console's part both platforms share.
#include "vboard/board_console.h"

namespace vboard {

std::string fit_columns(const std::string& text, int columns) {
  int left = columns - 1;
  for (size_t i = 0; i < text.size(); ++i) {
    bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && left-- <= 0) return text.substr(0, i);
  }
  return text;
}

}  // namespace vboard
