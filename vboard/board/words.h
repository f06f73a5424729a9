// The words of a board file or a scenario line: separated by blanks, a `#`
// outside quotes starts a comment, and "..." is one word with the escapes
// \r \n \\ \" \xHH. The readers of numbers, times, volts and pins that both
// files share: numbers are decimal, or hex after 0x.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vboard::board {

struct Word {
  std::string text;     // a quoted word without its quotes, escapes done
  bool quoted = false;
};

// The line's words; "" on success, else the reason (an unclosed quote, a bad
// escape).
std::string split_words(std::string_view line, std::vector<Word>& words);

// Each reader: true when the whole text is one such value.
bool read_number(std::string_view text, uint64_t max, uint64_t& value);
bool read_volts(std::string_view text, double& volts);  // "1.65" or "1.65V"
// A time with its unit (us, ms, s): seconds.
bool read_time(std::string_view text, double& seconds);
// PA0 ... PH3, a pin the package has (PH4-PH7 do not exist).
bool read_pin(std::string_view text, int& port, int& bit);
std::string pin_name(int port, int bit);

// "FILE:LINE: reason", the one line a bad file gets.
std::string at_line(const std::string& file, int line, const std::string& reason);

}  // namespace vboard::board
