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

// Gives take(words, line number) each line of text that has words, in order;
// the first reason the splitting or take gives comes back as at_line's
// line, and "" once every line was taken.
template <class Take>
std::string each_line(std::string_view text, const std::string& file, Take take) {
  std::vector<Word> words;
  int number = 0;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    std::string reason = split_words(line, words);
    if (reason.empty() && !words.empty()) reason = take(words, number);
    if (!reason.empty()) return at_line(file, number, reason);
  }
  return "";
}

}  // namespace vboard::board
