#include "layer/line_editor.h"

#include "layer/console.h"

namespace layer::detail {
namespace {

// Byte width of the character that starts at position.
size_t width_at(const std::string& text, size_t position) {
  if (position >= text.size()) return 0;
  bool pair = console_lead_byte(static_cast<unsigned char>(text[position])) && position + 1 < text.size();
  return pair ? 2 : 1;
}

// Bytes from the start of the character before position up to position.
// A lead byte typed in front of another byte makes a pair the cursor now
// sits inside; the character then ends at the cursor, never before the start.
size_t width_before(const std::string& text, size_t position) {
  size_t at = 0;
  size_t start = 0;
  while (at < position) {
    start = at;
    at += width_at(text, at);
  }
  return position - start;
}

std::string left(size_t n) { return std::string(n, '\b'); }
std::string blanks(size_t n) { return std::string(n, ' '); }

// Removes width bytes at the cursor and redraws the rest of the line.
void remove_at_cursor(LineEdit& edit, size_t width, std::string& echo) {
  edit.text.erase(edit.cursor, width);
  std::string tail = edit.text.substr(edit.cursor);
  echo += tail + blanks(width) + left(tail.size() + width);
}

void insert_at_cursor(LineEdit& edit, char byte, std::string& echo) {
  edit.text.insert(edit.cursor, 1, byte);
  std::string tail = edit.text.substr(edit.cursor + 1);
  echo += byte + tail + left(tail.size());
  ++edit.cursor;
}

bool printable(int32_t key) { return (key >= 32 && key <= 126) || (key >= 128 && key <= 255); }

}  // namespace

bool console_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

EditResult edit_line(LineEdit& edit, int32_t key, std::string& echo) {
  if (key == 13 || key == 10) return EditResult::done;
  if (printable(key)) {
    insert_at_cursor(edit, static_cast<char>(key), echo);
  } else if (key == 8 && edit.cursor > 0) {
    size_t width = width_before(edit.text, edit.cursor);
    edit.cursor -= width;
    echo += left(width);
    remove_at_cursor(edit, width, echo);
  } else if (key == key_delete && edit.cursor < edit.text.size()) {
    remove_at_cursor(edit, width_at(edit.text, edit.cursor), echo);
  } else if (key == 27) {
    echo += left(edit.cursor) + blanks(edit.text.size()) + left(edit.text.size());
    edit = LineEdit{};
  } else if (key == key_left && edit.cursor > 0) {
    size_t width = width_before(edit.text, edit.cursor);
    edit.cursor -= width;
    echo += left(width);
  } else if (key == key_right && edit.cursor < edit.text.size()) {
    size_t width = width_at(edit.text, edit.cursor);
    echo += edit.text.substr(edit.cursor, width);
    edit.cursor += width;
  } else if (key == key_home) {
    echo += left(edit.cursor);
    edit.cursor = 0;
  } else if (key == key_end) {
    echo += edit.text.substr(edit.cursor);
    edit.cursor = edit.text.size();
  }
  return EditResult::editing;
}

}  // namespace layer::detail
