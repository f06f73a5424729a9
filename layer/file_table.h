// The table of file numbers 1-255, shared by the text files, the console's
// output targets and the serial device.
#pragma once

#include <cstdio>
#include <string>

#include "layer/platform.h"

namespace layer::detail {

enum class Kind { closed, input, output, device };

struct NumberedFile {
  Kind kind = Kind::closed;
  std::string data;        // input: the file's bytes as stored
  size_t position = 0;     // input: the read position in data
  bool met_end = false;    // input: a read met the end of the readable data
  std::FILE* out = nullptr;  // output
  bool write_failed = false;  // output: some bytes could not be stored
  platform::Port port;     // device
  long long status_queries = 0;  // device: at_end calls, the unit of pacing
  int column = 0;          // bytes written since the last CR or LF
};

// The entry of a file number; nullptr outside 1-255.
NumberedFile* numbered(int number);
// Writes bytes to an open output file or device; does nothing otherwise.
void write_numbered(NumberedFile& file, std::string_view bytes);
// Closes every open number (end of the program).
void close_all_numbers();

// The next line of input data by the reading rules: CR LF reads as LF, 1Ah
// ends the data, the last line needs no line end, a lone CR at the very end
// of the data is removed. Sets met_end when the read met the end.
std::string next_line(std::string_view data, size_t& position, bool& met_end);

}  // namespace layer::detail
