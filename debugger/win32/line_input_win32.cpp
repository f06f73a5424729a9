// Command lines on Windows: the console's own line editing and history
// (arrows, F7, Esc clears the line) on a console; a Ctrl+C ends the read
// with nothing. Tab and Ctrl+U wake the read instead of going into the line
// (CONSOLE_READCONSOLE_CONTROL's wakeup mask, ReadConsoleW only): Tab
// completes the word before the cursor, Ctrl+U clears the line as Esc does,
// and the read goes on with the line as it now stands (nInitialChars: the
// console takes those characters as typed already).
#include <windows.h>

#include "debugger/line_input.h"
#include "layer/console.h"

namespace ez8db {
namespace {

constexpr wchar_t key_tab = L'\t';
constexpr wchar_t key_ctrl_u = 0x15;
constexpr DWORD longest_line = 1024;

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
bool console = false;
TabWords tab_words;

std::string narrow(const std::wstring& text) {
  if (text.empty()) return "";
  int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return L"";
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

COORD cursor() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  return info.dwCursorPosition;
}

// The screen place `offset` characters after `start`, the line wrapping at
// the buffer's width.
COORD place_after(COORD start, size_t offset) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  SHORT width = info.dwSize.X > 0 ? info.dwSize.X : 80;
  size_t linear = static_cast<size_t>(start.X) + offset;
  return COORD{static_cast<SHORT>(linear % width), static_cast<SHORT>(start.Y + linear / width)};
}

// Puts `text` where the line starts, blanking what was longer before, and
// leaves the cursor after it.
void redraw(COORD start, const std::wstring& text, size_t shown) {
  DWORD done = 0;
  if (shown > text.size())
    FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(shown - text.size()), place_after(start, text.size()),
                                &done);
  SetConsoleCursorPosition(output, start);
  if (!text.empty()) WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  SetConsoleCursorPosition(output, place_after(start, text.size()));
}

// The line after Tab: the word before the cursor completed; with several
// choices and nothing to add, the choices are listed and the prompt shown
// again.
std::wstring completed(std::string_view prompt, COORD& start, const std::wstring& typed, size_t shown) {
  if (!tab_words) return typed;
  std::string line = narrow(typed);
  std::vector<std::string> fits = tab_words(line);
  TabAnswer answer = tab_answer(line, fits);
  if (!answer.choices.empty()) {
    std::string list;
    for (const std::string& c : answer.choices) list += c + "  ";
    SetConsoleCursorPosition(output, place_after(start, shown));
    layer::print_text(layer::console, "", layer::Ending::line_end);
    layer::print_text(layer::console, list, layer::Ending::line_end);
    layer::print_text(layer::console, prompt);
    start = cursor();
    redraw(start, typed, 0);
    return typed;
  }
  std::wstring now = widen(line.substr(0, line.size() - answer.replaced) + answer.word);
  redraw(start, now, shown);
  return now;
}

}  // namespace

void set_tab_words(TabWords words) { tab_words = std::move(words); }

bool line_input_start() {
  input = GetStdHandle(STD_INPUT_HANDLE);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  console = GetConsoleMode(input, &mode) != 0;
  return console;
}

LineStatus read_command_line(std::string_view prompt, std::string& line) {
  if (!console) return read_plain_line(prompt, line);
  layer::print_text(layer::console, prompt);
  COORD start = cursor();
  std::wstring kept;  // what the console shows as typed already
  for (;;) {
    wchar_t buffer[longest_line];
    std::copy(kept.begin(), kept.end(), buffer);
    CONSOLE_READCONSOLE_CONTROL control{sizeof control, static_cast<ULONG>(kept.size()),
                                       (1u << key_tab) | (1u << key_ctrl_u), 0};
    DWORD got = 0;
    BOOL ok = ReadConsoleW(input, buffer, longest_line, &got, &control);
    if (layer::end_requested()) return LineStatus::end;
    if (layer::take_interrupt()) {
      layer::print_text(layer::console, "", layer::Ending::line_end);
      return LineStatus::interrupted;
    }
    if (!ok || got == 0) return LineStatus::end;
    std::wstring text(buffer, got);
    size_t wake = text.find_first_of(L"\t\x15");
    if (wake == std::wstring::npos) {
      line = narrow(text);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      return LineStatus::line;
    }
    size_t shown = text.size();  // the wakeup key is not shown; what follows the cursor is
    std::wstring typed = text.substr(0, wake);
    if (text[wake] == key_ctrl_u) {
      redraw(start, L"", shown);
      kept.clear();
    } else {
      kept = completed(prompt, start, typed, shown);
    }
  }
}

void line_input_end() {}

}  // namespace ez8db
