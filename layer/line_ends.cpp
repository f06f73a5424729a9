#include "layer/line_ends.h"

namespace layer::detail {

std::string lf_line_ends(std::string_view bytes, bool& cr_waiting) {
  std::string out;
  out.reserve(bytes.size() + 1);
  for (char c : bytes) {
    if (cr_waiting && c != '\n') out += '\r';
    cr_waiting = c == '\r';
    if (!cr_waiting) out += c;
  }
  return out;
}

}  // namespace layer::detail
