// The write command: one object file programmed with one write frame.
#include "writer/loader.h"

#include "layer/files.h"
#include "layer/text.h"
#include "writer/flash.h"

namespace tibel {

namespace {

constexpr int object_file = 2;
constexpr uint32_t restricted_start = 0x1000;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string describe(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return std::string{'"', c, '"'};
  return "byte " + layer::hex2_text(u) + "h";
}

// Position (1-based) of the first character of [from, to) that is not a hex
// digit, or 0.
size_t first_non_hex(std::string_view line, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (!is_hex_digit(line[i])) return i + 1;
  return 0;
}

std::string not_hex(std::string_view line, size_t position) {
  return "character " + std::to_string(position) + " (" + describe(line[position - 1]) +
         ") is not a hex digit";
}

// Reads the object line of a file: "" with found false when the file is
// missing or empty. The name is found without regard to case, as the
// assembler finds sources: it writes BLINK.OJ1 and the user types blink.oj1.
std::string read_object_line(const std::string& name, bool& found) {
  layer::open_file(layer::existing_name(name), layer::Mode::input, object_file);
  found = layer::at_end(object_file) != -1;
  std::string line = found ? layer::read_line(object_file) : "";
  layer::close_file(object_file);
  return line;
}

}  // namespace

std::string object_line_fault(std::string_view line) {
  if (line.size() < 8)
    return "the line has " + std::to_string(line.size()) +
           " characters, too few for the start and size";
  if (size_t bad = first_non_hex(line, 0, 8)) return not_hex(line, bad);
  size_t needed = 8 + 2 * static_cast<size_t>(layer::read_hex(line.substr(4, 4)));
  if (line.size() < needed)
    return "SIZE=" + std::string(line.substr(4, 4)) + " needs " + std::to_string(needed) +
           " characters, the line has " + std::to_string(line.size());
  if (size_t bad = first_non_hex(line, 8, needed)) return not_hex(line, bad);
  return "";
}

Segment read_segment(std::string_view line) {
  Segment segment;
  segment.start_text = layer::mid_text(line, 1, 4);
  segment.size_text = layer::mid_text(line, 5, 4);
  segment.start = static_cast<uint16_t>(layer::read_hex(segment.start_text));
  segment.size = static_cast<uint16_t>(layer::read_hex(segment.size_text));
  segment.data.reserve(segment.size);
  for (int32_t i = 0; i < segment.size; ++i)
    segment.data.push_back(
        static_cast<uint8_t>(layer::read_hex(layer::mid_text(line, 9 + 2 * i, 2))));
  return segment;
}

bool segment_fits(const Segment& segment, Mode mode) {
  if (mode == Mode::restricted && segment.start < restricted_start) return false;
  return uint32_t{segment.start} + segment.size <= 0x10000;
}

namespace {

// Header, START line, then each data byte with its echo shown as it comes.
// An echo is shown while the next byte is on the wire, so showing it never
// holds the line up.
void program_segment(Session& s, const Segment& segment) {
  Link& link = s.link;
  flash_lock(link);
  flash_unlock(link);
  write_memory_header(link, segment.start, segment.size);
  say(s, "START=" + segment.start_text + " SIZE=" + segment.size_text);
  size_t sent = 0;
  std::string unshown;
  auto show_echo = [&] {
    say_part(s, unshown);
    unshown.clear();
  };
  for (uint8_t b : segment.data) {
    uint8_t echo = write_memory_byte(link, b, show_echo);
    if (link.failed()) break;
    unshown = layer::hex2_text(echo);
    ++sent;
  }
  show_echo();
  flash_lock(link);
  if (!link.failed()) return end_line(s);
  report_fault(s, sent > 0);
  // Every data byte went out: only the closing lock was lost.
  if (sent == segment.size) return;
  // The chip may still be waiting for the rest of the frame and would take
  // the next frames as data: only a reset brings it back to a frame start.
  say(s, "The write stopped after " + std::to_string(sent) + " of " + std::to_string(segment.size) +
             " bytes: reset the board, then erase the page and write the file again.");
}

}  // namespace

void write_command(Session& s) {
  std::string name = s.screen.input_line("Object file name?");
  bool found = false;
  std::string line = read_object_line(name, found);
  if (!found) {
    s.screen.beep();
    say(s, "Not found " + name);
    return end_line(s);
  }
  if (std::string fault = object_line_fault(line); !fault.empty()) {
    s.screen.beep();
    say(s, "Bad object file " + name + ": " + fault + ". Nothing was written.");
    return end_line(s);
  }
  Segment segment = read_segment(line);
  if (!segment_fits(segment, s.mode)) {
    say(s, "ADDRESS ERROR");
    return end_line(s);
  }
  program_segment(s, segment);
}

}  // namespace tibel
