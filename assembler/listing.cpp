// The listing file: every source line with its address, code bytes and, in
// front, its error code when it has one; then the error total. The console
// gets the total only.
#include <algorithm>
#include <iterator>
#include <string>

#include "assembler/hex_bytes.h"
#include "assembler/output_file.h"
#include "assembler/steps.h"
#include "layer/console.h"
#include "layer/text.h"

namespace mavek {
namespace {

constexpr std::string_view crlf = "\r\n";

// Address (blank for a line without code), the code bytes in a ten-character
// field, a tab and the source text as read.
void append_line(std::string& out, const Statement& s) {
  char fields[16];
  auto put_hex = [&fields](size_t at, uint8_t value) {
    const std::string& digits = hex_byte(value);
    fields[at] = digits[0];
    fields[at + 1] = digits[1];
  };
  std::fill(std::begin(fields), std::end(fields), ' ');
  if (s.length != 0) {
    put_hex(0, static_cast<uint8_t>(s.address >> 8));  // the low 16 bits
    put_hex(2, static_cast<uint8_t>(s.address));
  }
  for (size_t b = 0; b < s.length; ++b) put_hex(5 + 2 * b, s.code[b]);
  fields[15] = '\t';
  out.append(fields, sizeof fields);
  out += s.source_text;
  out += crlf;
}

int32_t count_errors(const Assembly& a) {
  int32_t count = 0;
  for (const Statement& s : a.lines) count += s.error_code != 0 ? 1 : 0;
  return count;
}

}  // namespace

void build_listing(Assembly& a) {
  std::string& out = a.listing_text;
  out.clear();
  size_t size = 64;
  for (const Statement& s : a.lines) size += s.source_text.size() + 40;
  out.reserve(size);
  for (const Statement& s : a.lines) {
    if (s.error_code != 0) out += " ***ERROR(" + std::to_string(s.error_code) + ")*** ";
    if (s.length <= 5) {
      append_line(out, s);
    } else {
      layer::print_text(layer::console, "SYSTEM ERROR(WriteList)", layer::Ending::line_end);
    }
  }
  a.error_count = count_errors(a);
  out += crlf;
  out += "Total Error(s)=" + std::to_string(a.error_count);
  out += crlf;
  out += "END ASSEMBLE";
  out += crlf;
}

void write_listing(Assembly& a) {
  build_listing(a);
  write_output_file(output_name(a, ".LST"), a.listing_text, layer::Ending::line_end);
}

void report_totals(Assembly& a) {
  a.error_count = count_errors(a);
  layer::print_text(layer::console, "Total error(s)=" + std::to_string(a.error_count),
                    layer::Ending::line_end);
}

}  // namespace mavek
