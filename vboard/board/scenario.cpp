#include "vboard/board/scenario.h"

#include "vboard/board/expectations.h"
#include "vboard/board/words.h"

namespace vboard::board {
namespace {

using Words = std::vector<Word>;

// A verb's reader: the line's words after the verb; "" or the reason.
struct VerbRow {
  std::string_view word;
  StepKind kind;
  std::string (*read)(const Words& w, const BoardFile& board, Step& step);
};

std::string read_when(const Words& w, const BoardFile&, Step& step) {
  if (w.size() != 1 || !read_time(w[0].text, step.seconds))
    return "a time takes a number and a unit: 20ms, 1.5s, 500us";
  step.time_text = w[0].text;
  return "";
}

// press, release, toggle: a button or a switch.
std::string read_input(const Words& w, const BoardFile& board, Step& step) {
  if (w.size() != 1) return "give one part's name";
  const Part* part = named_part(board, w[0].text);
  if (!part) return "the board has no part named " + w[0].text;
  if (part->kind != PartKind::button && part->kind != PartKind::toggle_switch)
    return part->name + " is not a button or a switch";
  step.name = part->name;
  return "";
}

std::string read_set(const Words& w, const BoardFile& board, Step& step) {
  if (w.size() != 2) return "set takes a pot's name and volts (set KNOB 1.5)";
  const Part* part = named_part(board, w[0].text);
  if (!part) return "the board has no part named " + w[0].text;
  if (part->kind != PartKind::pot && part->kind != PartKind::voltage) return part->name + " is not a pot or a voltage";
  if (!read_volts(w[1].text, step.volts)) return "'" + w[1].text + "' is not a voltage (e.g. 1.65)";
  step.name = part->name;
  return "";
}

std::string read_send(const Words& w, const BoardFile&, Step& step) {
  if (w.size() != 1 || !w[0].quoted) return "send takes a quoted text (send \"R\\r\")";
  step.text = w[0].text;
  return "";
}

std::string read_wait(const Words& w, const BoardFile&, Step& step) {
  step.seconds = -1;
  bool within = w.size() == 3 && w[1].text == "within" && read_time(w[2].text, step.seconds);
  if ((w.size() != 1 && !within) || w.empty() || !w[0].quoted || w[0].text.empty())
    return "wait takes a quoted text and maybe a time (wait \"READY\" within 1s)";
  step.text = w[0].text;
  if (within) step.time_text = w[2].text;
  return "";
}

std::string expect_names() {
  std::string names;
  for (const ExpectRow& row : expect_kinds()) names += (names.empty() ? "" : ", ") + std::string(row.word);
  return names;
}

std::string read_expect(const Words& w, const BoardFile& board, Step& step) {
  auto rows = expect_kinds();
  for (size_t i = 0; !w.empty() && i < rows.size(); ++i) {
    if (w[0].text != rows[i].word) continue;
    step.expect = int(i);
    return rows[i].read(Words(w.begin() + 1, w.end()), board, step);
  }
  return "expect takes " + expect_names();
}

constexpr VerbRow verbs[] = {
    {"at", StepKind::at, read_when},         {"after", StepKind::after, read_when},
    {"press", StepKind::press, read_input},  {"release", StepKind::release, read_input},
    {"toggle", StepKind::toggle, read_input}, {"set", StepKind::set, read_set},
    {"send", StepKind::send, read_send},     {"wait", StepKind::wait, read_wait},
    {"expect", StepKind::expect, read_expect},
};

std::string read_step(const Words& w, const BoardFile& board, Step& step) {
  for (const VerbRow& verb : verbs) {
    if (w[0].text != verb.word) continue;
    step.kind = verb.kind;
    return verb.read(Words(w.begin() + 1, w.end()), board, step);
  }
  return "unknown step '" + w[0].text + "' (at, after, press, release, toggle, set, send, wait, expect)";
}

}  // namespace

std::string parse_scenario(std::string_view text, const std::string& file, const BoardFile& board,
                           Scenario& scenario) {
  scenario.file = file;
  scenario.steps.clear();
  return each_line(text, file, [&](const Words& words, int number) {
    Step step;
    step.line = number;
    std::string reason = read_step(words, board, step);
    if (reason.empty()) scenario.steps.push_back(std::move(step));
    return reason;
  });
}

}  // namespace vboard::board
