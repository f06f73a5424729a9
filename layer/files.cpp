// Numbered text files: the reading rules, output files written unchanged,
// and the table that also holds the serial device.
#include "layer/files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "layer/file_table.h"

namespace layer {
namespace detail {
namespace {

std::array<NumberedFile, 256> table;  // index 0 (the console) stays unused

bool read_whole_file(const std::string& name, std::string& data) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  std::array<char, 65536> chunk;
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) data.append(chunk.data(), got);
  bool ok = !std::ferror(file);  // a directory opens but does not read
  std::fclose(file);
  return ok;
}

// Completes an output file: 0 when every written byte was stored.
int finish_output(NumberedFile& file) {
  bool failed = file.write_failed;
  if (std::fflush(file.out) != 0 || std::ferror(file.out)) failed = true;
  if (std::fclose(file.out) != 0) failed = true;
  file.out = nullptr;
  return failed ? 1 : 0;
}

}  // namespace

NumberedFile* numbered(int number) {
  if (number < 1 || number > 255) return nullptr;
  return &table[static_cast<size_t>(number)];
}

void write_numbered(NumberedFile& file, std::string_view bytes) {
  if (bytes.empty()) return;
  if (file.kind == Kind::output) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.out) != bytes.size()) file.write_failed = true;
  } else if (file.kind == Kind::device) {
    platform::port_write(file.port, bytes);
  }
}

void close_all_numbers() {
  for (int number = 1; number <= 255; ++number) close_file(number);
}

std::string next_line(std::string_view data, size_t& position, bool& met_end) {
  if (met_end) return "";
  std::string_view rest = data.substr(position);
  size_t lf = rest.find('\n');
  // A byte 1Ah before the line end ends the readable data; the position stays on it.
  size_t stop = rest.substr(0, lf).find('\x1a');
  bool has_lf = lf != std::string_view::npos && stop == std::string_view::npos;
  size_t length = has_lf ? lf : std::min(stop, rest.size());
  std::string line(rest.substr(0, length));
  position += has_lf ? lf + 1 : length;
  met_end = !has_lf;
  // Before a line end: the CR of a CR LF pair (read as LF) and then one CR
  // more go; at the end of the data, a lone CR goes.
  int crs = has_lf ? 2 : 1;
  while (crs-- > 0 && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace detail

using detail::Kind;
using detail::NumberedFile;

namespace {
// The system reads a name only up to a NUL byte: such a name would open,
// create or remove another file than the one named.
bool names_no_file(std::string_view name) { return name.find('\0') != std::string_view::npos; }
}  // namespace

int open_file(std::string_view name, Mode mode, int number) {
  NumberedFile* file = detail::numbered(number);
  if (!file || file->kind != Kind::closed || names_no_file(name)) return 1;
  std::string path(name);
  if (mode == Mode::input) {
    std::string data;
    if (!detail::read_whole_file(path, data)) return 1;
    *file = NumberedFile{};
    file->data = std::move(data);
    file->kind = Kind::input;
    return 0;
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 1;
  *file = NumberedFile{};
  file->out = out;
  file->kind = Kind::output;
  return 0;
}

std::string read_line(int number) {
  NumberedFile* file = detail::numbered(number);
  if (!file || file->kind != Kind::input) return "";
  return detail::next_line(file->data, file->position, file->met_end);
}

int at_end(int number) {
  NumberedFile* file = detail::numbered(number);
  if (!file) return -1;
  switch (file->kind) {
    case Kind::input:
      return file->met_end || file->position >= file->data.size() ? -1 : 0;
    case Kind::output:
      return 0;
    case Kind::device: {
      platform::check_signals();
      ++file->status_queries;
      int waiting = platform::port_waiting(file->port);
      return waiting < 0 ? -1 : waiting == 0 ? 1 : 0;
    }
    case Kind::closed:
      break;
  }
  return -1;
}

int close_file(int number) {
  NumberedFile* file = detail::numbered(number);
  if (!file || file->kind == Kind::closed) return 0;
  int status = 0;
  if (file->kind == Kind::output) status = detail::finish_output(*file);
  if (file->kind == Kind::device) platform::port_close(file->port);
  *file = NumberedFile{};
  return status;
}

void delete_file(std::string_view name) {
  if (names_no_file(name)) return;
  std::remove(std::string(name).c_str());
}

namespace {

bool same_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

namespace {

// The one entry of dir that equals part without regard to case; "" when
// there is none, or when two differ only in case (the choice is the user's).
std::string entry_without_case(const std::string& dir, std::string_view part) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::string found;
  int matches = 0;
  for (fs::directory_iterator it(dir.empty() ? "." : dir, error), end; !error && it != end;
       it.increment(error)) {
    std::string entry = it->path().filename().string();
    if (!same_without_case(entry, part)) continue;
    ++matches;
    found = entry;
  }
  return matches == 1 ? found : "";
}

}  // namespace

// Each part of the path that does not exist as written is looked up without
// regard to case, so "SUB/PROG.ASM" finds sub/prog.asm.
std::string existing_name(std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (name.empty() || fs::exists(fs::path(name), error)) return std::string(name);
  std::string path;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    std::string_view part = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!part.empty()) {
      std::string as_written = path + std::string(part);
      std::string found = fs::exists(fs::path(as_written), error) ? "" : entry_without_case(path, part);
      path = found.empty() ? as_written : path + found;
    }
    if (slash == std::string_view::npos) return path;
    path += '/';
    start = slash + 1;
  }
}

}  // namespace layer
