// Object files into flash.
#include "vboard/load_objects.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "layer/files.h"
#include "layer/text.h"
#include "vboard/flash_image.h"
#include "vboard/ocd_chip.h"
#include "writer/object_line.h"

namespace vboard {
namespace {

constexpr int most_segments = 4;  // the assembler writes .OJ1 to .OJ4

bool ends_with_nocase(const std::string& name, std::string_view end) {
  return name.size() >= end.size() &&
         layer::upper_text(name.substr(name.size() - end.size())) == std::string(end);
}

// PROG.OJ1 ... PROG.OJ9 names a file; anything else a program's base name.
bool names_object_file(const std::string& name) {
  size_t n = name.size();
  return n > 4 && ends_with_nocase(name.substr(0, n - 1), ".OJ") && name[n - 1] >= '1' && name[n - 1] <= '9';
}

// Why an object file could not be read: it is missing, or it is there and
// cannot be read (or holds nothing).
std::string unreadable(const std::string& name) {
  std::string real = layer::existing_name(name);
  std::error_code error;
  if (!std::filesystem::exists(real, error)) return "cannot read " + name + ": " + std::strerror(ENOENT);
  if (!std::ifstream(real)) return "cannot read " + name + ": " + std::strerror(EACCES);
  return name + " is empty: no object line in it";
}

std::string read_one(const std::string& name, std::vector<LoadedSegment>& segments) {
  bool found = false;
  std::string line = tibel::read_object_file(name, found);
  if (!found) return unreadable(name);
  if (std::string fault = tibel::object_line_fault(line); !fault.empty())
    return "bad object file " + name + ": " + fault;
  tibel::Segment segment = tibel::read_segment(line);
  if (std::string fault = tibel::segment_place_fault(segment); !fault.empty())
    return name + " " + fault + (segment.start < jump_table ? " (the flash writer's ADDRESS ERROR)" : "");
  segments.push_back({name, segment.start, segment.data});
  return "";
}

// Every PROG.OJn there is; at least one must be.
std::string read_program(std::string base, std::vector<LoadedSegment>& segments) {
  if (ends_with_nocase(base, ".LST")) base.resize(base.size() - 4);
  size_t before = segments.size();
  for (int k = 1; k <= most_segments; ++k) {
    std::string name = base + ".OJ" + std::to_string(k);
    std::error_code error;
    if (!std::filesystem::exists(layer::existing_name(name), error)) continue;
    if (std::string fault = read_one(name, segments); !fault.empty()) return fault;
  }
  if (segments.size() == before)
    return "no object files " + base + ".OJ1 ... " + base + ".OJ4: assemble the program with mavek first";
  return "";
}

}  // namespace

std::string read_objects(const std::vector<std::string>& names, std::vector<LoadedSegment>& segments) {
  for (const std::string& name : names) {
    std::string fault = names_object_file(name) ? read_one(name, segments) : read_program(name, segments);
    if (!fault.empty()) return fault;
  }
  return "";
}

void write_objects(const std::vector<LoadedSegment>& segments, std::span<uint8_t> flash) {
  for (const LoadedSegment& s : segments) {
    if (s.data.empty()) continue;
    size_t first = s.start / page_size * page_size;
    size_t end = (s.start + s.data.size() + page_size - 1) / page_size * page_size;
    std::fill(flash.begin() + first, flash.begin() + end, 0xFF);
  }
  for (const LoadedSegment& s : segments) std::copy(s.data.begin(), s.data.end(), flash.begin() + s.start);
}

}  // namespace vboard
