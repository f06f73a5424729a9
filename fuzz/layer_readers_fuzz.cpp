// Any bytes through the layer's readers: typed answers and their numbers,
// device texts, the lines of a text file, and terminal key bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layer/file_table.h"
#include "layer/keys.h"
#include "layer/line_editor.h"
#include "layer/serial.h"
#include "layer/text.h"

namespace {

void conversions(std::string_view t, size_t size) {
  layer::to_integer(layer::read_number(t));
  layer::read_integer(t);
  layer::read_hex(t);
  if (layer::input_item_of(t).size() > t.size()) std::abort();
  std::string copy(t);
  layer::overwrite_mid(copy, static_cast<int32_t>(size % 7), static_cast<int32_t>(size % 5) - 2, t);
  if (copy.size() != t.size()) std::abort();
  layer::mid_text(t, static_cast<int32_t>(size % 9) - 1, static_cast<int32_t>(size % 4) - 1);
  layer::find_text(static_cast<int32_t>(size % 3), t, t.substr(size / 2));
}

void device_text(std::string_view t) {
  layer::DeviceSettings s;
  if (!layer::parse_device_text(t, s)) return;
  bool sane = s.port >= 0 && s.baud > 0 && s.data_bits >= 5 && s.data_bits <= 8 &&
              s.stop_bits_x2 >= 2 && s.stop_bits_x2 <= 4;
  if (!sane) std::abort();
}

// Every byte is read once: the lines and their line ends never add up to
// more than the data.
void file_lines(std::string_view t) {
  size_t position = 0, total = 0;
  bool met_end = false;
  while (!met_end && position < t.size()) {
    size_t before = position;
    total += layer::detail::next_line(t, position, met_end).size();
    if (position < before || position > t.size() || (position == before && !met_end)) std::abort();
  }
  if (total > t.size()) std::abort();
}

// Keys decoded from the bytes, then typed into an answer.
void keys(std::string_view t) {
  layer::detail::LineEdit edit;
  std::string echo;
  for (bool utf8 : {false, true}) {
    std::string_view rest = t;
    while (!rest.empty()) {
      layer::detail::KeyStep step = layer::detail::decode_key(rest, false, utf8);
      if (step.used == 0 || step.used > rest.size()) std::abort();
      if (step.kind == layer::detail::Decoded::key) layer::detail::edit_line(edit, step.key, echo);
      if (edit.cursor > edit.text.size()) std::abort();
      rest.remove_prefix(step.used);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view t(reinterpret_cast<const char*>(data), size);
  conversions(t, size);
  device_text(t);
  file_lines(t);
  keys(t);
  return 0;
}
