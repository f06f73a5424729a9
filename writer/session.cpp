// Connect and the "#" command prompt.
#include "writer/session.h"

#include "layer/text.h"
#include "writer/flash.h"

namespace tibel {

Screen console_screen() {
  Screen screen;
  screen.print = [](std::string_view text, layer::Ending ending) {
    layer::print_text(layer::console, text, ending);
  };
  screen.input_line = [](std::string_view prompt) { return layer::input_line(prompt); };
  screen.wait_key = [] { return layer::wait_key(); };
  screen.beep = [] { layer::beep(); };
  return screen;
}

void say(Session& s, std::string_view text) { s.screen.print(text, layer::Ending::line_end); }
void say_part(Session& s, std::string_view text) { s.screen.print(text, layer::Ending::none); }
void end_line(Session& s) { s.screen.print("", layer::Ending::line_end); }

namespace {

std::string_view fault_text(Fault fault) {
  switch (fault) {
    case Fault::no_echo:
      return "No echo from the debug adapter: check the cable and the COM port number.";
    case Fault::no_answer:
      return "The chip did not answer: check the board's power and the debug cable.";
    case Fault::gone:
      return "The COM port was closed or unplugged.";
    case Fault::noisy:
      return "The chip keeps sending and does not stop for a break: reset the board, then "
             "start tibel again.";
    case Fault::none:
      break;
  }
  return "";
}

void print_help(Session& s) {
  for (std::string_view line :
       {" r = (R)ead", " w = (W)rire", " e = (E)rase", " c = (C)RC", " q = (Q)uit", ""})
    say(s, line);
}

void print_part_name_byte(Session& s, uint8_t b) {
  say_part(s, std::string(1, static_cast<char>(b)));
}

}  // namespace

void report_fault(Session& s, bool mid_line) {
  if (mid_line) end_line(s);
  say(s, fault_text(s.link.fault));
  if (s.link.fault != Fault::gone) clear_fault(s.link);
}

// The connect step tests no answer: odd revision digits or an odd part name
// are shown as they come. Only silence stops it.
bool connect(Session& s) {
  Link& link = s.link;
  start_line(link);
  send_sync(link);
  Revision r = read_revision(link);
  if (link.failed()) {
    report_fault(s, false);
    return false;
  }
  say(s, "OCD Revision=" + layer::hex2_text(r.high) + "." + layer::hex2_text(r.low));
  write_control(link, 0x80);  // debug mode, kept until the writer ends
  say_part(s, "Connected to ");
  read_part_name(link, [&s](uint8_t b) { print_part_name_byte(s, b); });
  if (link.failed()) {
    report_fault(s, true);
    return false;
  }
  end_line(s);
  end_line(s);
  set_flash_frequency(link);
  if (link.failed()) {
    report_fault(s, false);
    return false;
  }
  return true;
}

void note_slow_adapter(Session& s, int port, int latency_ms) {
  if (latency_ms <= 2) return;
  std::string com = "COM" + layer::decimal_text(port);
  say(s, "Writes will be slow: the USB adapter on " + com + " holds each byte " +
             layer::decimal_text(latency_ms) + " ms. Set its latency timer to 1 ms in Device Manager (" +
             com + ", Properties, Port Settings, Advanced).");
}

void run_prompt(Session& s) {
  for (;;) {
    if (s.mode == Mode::unrestricted) say(s, "*** " + s.hidden_word + " ***");
    say(s, "Ready");
    std::string command = s.screen.input_line("#");
    if (command == "r") {
      read_command(s);
    } else if (command == "w") {
      write_command(s);
    } else if (command == "e") {
      erase_command(s);
    } else if (command == "c") {
      crc_command(s);
    } else if (command == "q") {
      flash_lock(s.link);
      if (s.link.failed()) report_fault(s, false);
      return;
    } else if (!s.hidden_word.empty() && command == s.hidden_word) {
      s.mode = Mode::unrestricted;
    } else {
      print_help(s);
    }
    if (s.link.fault == Fault::gone) return;
  }
}

}  // namespace tibel
