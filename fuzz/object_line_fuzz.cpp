// Any bytes as an object file: the writer's line check must either name a
// fault or accept a line whose segment reads back to exactly its hex text.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layer/file_table.h"
#include "layer/text.h"
#include "writer/loader.h"

namespace {

bool same_hex(std::string_view line, const tibel::Segment& s) {
  std::string text = layer::upper_text(s.start_text + s.size_text);
  for (uint8_t b : s.data) text += layer::hex2_text(b);
  if (text.size() > line.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) != text[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  size_t position = 0;
  bool met_end = false;
  std::string line = layer::detail::next_line(file, position, met_end);
  std::string fault = tibel::object_line_fault(line);
  if (!fault.empty()) return 0;
  tibel::Segment s = tibel::read_segment(line);
  if (s.data.size() != s.size || !same_hex(line, s)) std::abort();
  bool restricted = tibel::segment_fits(s, tibel::Mode::restricted);
  bool unrestricted = tibel::segment_fits(s, tibel::Mode::unrestricted);
  if (restricted && !unrestricted) std::abort();
  if (unrestricted != (uint32_t{s.start} + s.size <= 0x10000)) std::abort();
  return 0;
}
