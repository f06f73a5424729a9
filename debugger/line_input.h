// The command lines of the debugger's prompt. On a terminal the lines are
// edited with history (libedit on Linux, the console's own editing on
// Windows); from a pipe or a file they are read plainly, one per line, and
// the prompt with the command is shown as if typed, so a transcript reads
// like a session. Ctrl+C at the prompt gives a new prompt line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ez8db {

enum class LineStatus { line, interrupted, end };

// True when the lines come from a terminal (or console).
bool line_input_start();
LineStatus read_command_line(std::string_view prompt, std::string& line);
// Puts the terminal back as the user had it (every way out calls it).
void line_input_end();

// Tab at the prompt: words gives the words that may replace the last word
// of the line typed so far (the session's completions).
using TabWords = std::function<std::vector<std::string>(std::string_view line)>;
void set_tab_words(TabWords words);

// What Tab does (shared by both platforms): the last word's new text (the
// one fitting word and a blank, or what all fitting words share), how many
// characters of the typed word it replaces, and the words to list when it
// adds nothing and several fit.
struct TabAnswer {
  size_t replaced = 0;
  std::string word;
  std::vector<std::string> choices;
};
TabAnswer tab_answer(std::string_view line, const std::vector<std::string>& fits);

// Lines from a pipe or file through the layer (shared by both platforms):
// the next line without its line end; end once standard input has ended.
LineStatus read_plain_line(std::string_view prompt, std::string& line);

}  // namespace ez8db
