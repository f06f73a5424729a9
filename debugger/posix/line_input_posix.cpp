// Command lines on Linux: libedit (emacs keys, history) on a terminal. Its
// keys come through the layer, so a Ctrl+C at the prompt (a signal the
// layer only notes) ends the wait for a key at once.
#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "debugger/line_input.h"
#include "layer/console.h"

namespace ez8db {
namespace {

EditLine* editor = nullptr;
History* past = nullptr;
std::string prompt_text;
TabWords tab_words;

const char* prompt_of(EditLine*) { return prompt_text.c_str(); }

int next_key(EditLine*, wchar_t* key) {
  static std::string keys;
  while (keys.empty()) {
    if (!layer::read_standard_input(keys, -1)) return 0;
    if (keys.empty()) {  // a Ctrl+C or an end request
      errno = EINTR;
      return -1;
    }
  }
  *key = static_cast<unsigned char>(keys[0]);
  keys.erase(0, 1);
  return 1;
}

// Tab: the word before the cursor completed, or the choices listed under
// the line when it cannot grow; a bell when nothing fits.
unsigned char complete(EditLine* e, int) {
  if (!tab_words) return CC_ERROR;
  const LineInfo* info = el_line(e);
  std::string_view typed(info->buffer, static_cast<size_t>(info->cursor - info->buffer));
  std::vector<std::string> fits = tab_words(typed);
  TabAnswer answer = tab_answer(typed, fits);
  if (fits.empty()) return CC_REFRESH_BEEP;
  if (!answer.choices.empty()) {
    std::string list = "\n";
    for (const std::string& c : answer.choices) list += c + "  ";
    layer::print_text(layer::console, list, layer::Ending::line_end);
    return CC_REDISPLAY;
  }
  el_deletestr(e, static_cast<int>(answer.replaced));
  el_insertstr(e, answer.word.c_str());
  return CC_REFRESH;
}

}  // namespace

void set_tab_words(TabWords words) { tab_words = std::move(words); }

bool line_input_start() {
  if (!isatty(STDIN_FILENO)) return false;
  editor = el_init("ez8db", stdin, stdout, stderr);
  past = history_init();
  HistEvent event;
  history(past, &event, H_SETSIZE, 500);
  el_set(editor, EL_PROMPT, prompt_of);
  el_set(editor, EL_EDITOR, "emacs");
  el_set(editor, EL_HIST, history, past);
  el_set(editor, EL_GETCFN, next_key);
  // The wide form keeps these two names as given; the narrow one copies them
  // and the copies are never freed (a leak the sanitizer reports).
  el_wset(editor, EL_ADDFN, L"ez8db-complete", L"Completes the word before the cursor", complete);
  el_set(editor, EL_BIND, "^I", "ez8db-complete", nullptr);
  return true;
}

LineStatus read_command_line(std::string_view prompt, std::string& line) {
  if (!editor) return read_plain_line(prompt, line);
  prompt_text = std::string(prompt);
  int count = 0;
  const char* got = el_gets(editor, &count);
  if (layer::end_requested()) return LineStatus::end;
  // A Ctrl+C throws away the line being typed; one that came after Enter
  // was too late for it.
  bool interrupted = layer::take_interrupt();
  if (interrupted && (!got || count <= 0)) {
    layer::print_text(layer::console, "", layer::Ending::line_end);
    return LineStatus::interrupted;
  }
  if (!got || count <= 0) return LineStatus::end;
  line = got;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) {
    HistEvent event;
    history(past, &event, H_ENTER, line.c_str());
  }
  return LineStatus::line;
}

void line_input_end() {
  if (editor) el_end(editor);
  if (past) history_end(past);
  editor = nullptr;
  past = nullptr;
}

}  // namespace ez8db
