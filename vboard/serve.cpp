// The event loop. One thread: wait (host.h) for bytes from the line, the
// next paced byte's moment or the image's idle moment, whichever is first.
#include "vboard/serve.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vboard/chip.h"
#include "vboard/chip_view.h"
#include "vboard/flash_image.h"
#include "vboard/host.h"

namespace vboard {
namespace {

constexpr Ns ms = 1'000'000;
constexpr Ns image_idle = 200 * ms;  // save a frame cut off midway after this
constexpr size_t max_pending = 65536 + 64;  // stop reading while this much waits

// A paced byte leaves at its moment to the microsecond: sleep until shortly
// before it, then spin the rest, so the board's own wake-up delay does not
// slow the line it simulates (a real wire has none).
constexpr Ns spin_time = 60'000;
void wait_until(Ns due) {
  if (due - now_ns() > spin_time) sleep_until(due - spin_time);
  while (now_ns() < due) {
  }
}

// Bytes to send. Paced, each byte leaves the board when it has finished on
// the wire: deadlines are absolute, so sleeping late never adds up.
struct Outgoing {
  std::string bytes;
  size_t head = 0;
  Ns period = 0;  // one byte's time on the wire; 0 when unpaced
  Ns due = 0;     // when the head byte may go
  size_t pending() const { return bytes.size() - head; }
};

void enqueue(Outgoing& out, const std::string& bytes, Ns now) {
  if (bytes.empty()) return;
  if (out.pending() == 0) {
    out.bytes.clear();
    out.head = 0;
    out.due = std::max(out.due, now) + out.period;  // out.due: the line's last byte
  }
  out.bytes += bytes;
}

// False when the line fails.
bool send_due(Outgoing& out, Line& line, Ns now) {
  while (out.pending() && (out.period == 0 || now >= out.due)) {
    size_t n = out.period ? 1 : out.pending();
    ssize_t w = line_write(line, out.bytes.data() + out.head, n);
    if (w <= 0) return w == 0;
    out.head += static_cast<size_t>(w);
    if (out.period == 0) continue;
    // A client that stopped reading does not earn a burst afterwards.
    if (now > out.due + 4 * out.period) out.due = now;
    if (out.pending()) out.due += out.period;
  }
  return true;
}

std::string hex(std::string_view bytes, size_t max) {
  std::string text;
  char buf[4];
  for (size_t i = 0; i < std::min(bytes.size(), max); ++i) {
    std::snprintf(buf, sizeof buf, " %02X", static_cast<uint8_t>(bytes[i]));
    text += buf;
  }
  if (bytes.size() > max) text += " ...";
  return text;
}

struct Run {
  Line& line;
  Adapter& adapter;
  const ServeSettings& settings;
  Outgoing out;
  bool image_dirty = false;
  bool closing = false;
  int clients = 0;  // clients that have the port open
  Ns last_rx = 0;
  std::string frame_rx, frame_tx;  // for --verbose
  Pacing pacing;
  Ns status_at = 0;                // when the status line was last rewritten
  Ns status_due = -1;              // when a held-back change of it is due
  Ns trace_flushed = 0;            // when the trace last reached its file
  bool interrupt_key = false;      // Ctrl+C came as a key, not as a signal
  uint64_t display_changes = ~uint64_t(0);  // the board's displays as last shown (none yet)
};

// One line of the board's own ("vboard: " and the text): above the status
// line while the console is on, so it does not run into the lines there;
// on standard error otherwise.
void say(const Run& run, const std::string& text) {
  BoardConsole* console = run.settings.console;
  if (console && console->active)
    show_lines(*console, "vboard: " + text + "\n");
  else
    std::fprintf(stderr, "vboard: %s\n", text.c_str());
}

void save(Run& run) {
  run.image_dirty = false;
  std::string reason = save_image(run.settings.image, run.adapter.chip.flash);
  if (!reason.empty()) say(run, reason);
}

void log_byte(Run& run, uint8_t b, const std::string& sent) {
  run.frame_rx += static_cast<char>(b);
  run.frame_tx += sent.substr(std::min<size_t>(1, sent.size()));  // answers, no echo
  bool frame_end = run.adapter.mode == Mode::board || between_frames(run.adapter.chip);
  if (!frame_end) return;
  std::string line = "<-" + hex(run.frame_rx, 16);
  if (!run.frame_tx.empty())
    line += "  ->" + hex(run.frame_tx, 16) + " (" + std::to_string(run.frame_tx.size()) + ")";
  say(run, line);
  run.frame_rx.clear();
  run.frame_tx.clear();
}

void feed(Run& run, const char* bytes, size_t n, Ns now) {
  Adapter& a = run.adapter;
  for (size_t i = 0; i < n && !run.closing; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    std::string sent = on_byte(a, b);
    enqueue(run.out, sent, now);
    if (run.settings.verbose) log_byte(run, b, sent);
    run.closing = hangup_due(a);  // the rest of this read never arrives
    if (a.mode != Mode::ocd || run.settings.image.empty()) continue;
    run.image_dirty |= a.chip.flash_changed;
    a.chip.flash_changed = false;
    if (run.image_dirty && between_frames(a.chip)) save(run);
  }
}

// Before hanging up, give the client a moment to read what was sent. The
// kernel moves written bytes to the client's side a little later, so the
// count of unread bytes is believed only once it stays 0 after a settle time.
void let_client_read(const Line& line, const volatile sig_atomic_t& stop) {
  Ns start = now_ns();
  int quiet_checks = 0;
  while (!stop && now_ns() - start < 2000 * ms) {
    sleep_until(now_ns() + 5 * ms);
    quiet_checks = unread_by_client(line) > 0 ? 0 : quiet_checks + 1;
    if (quiet_checks >= 2 && now_ns() - start >= 50 * ms) return;
  }
}

// Drops what the board has queued and what the client has not read.
void drop_output(Run& run) {
  run.out.bytes.clear();
  run.out.head = 0;
  drop_unread(run.line);
}

// A client opened the port: it gets a quiet line and a board waiting for a
// new frame or request, whatever an earlier client left behind.
void greet_client(Run& run) {
  drop_output(run);
  new_client(run.adapter);
  run.frame_rx.clear();
  run.frame_tx.clear();
  if (run.settings.verbose) say(run, "a client opened the port");
  if (run.image_dirty) save(run);
}

// The last client closed the port: what was sent to it and not read stays
// in the kernel for the next client to read, and the rest of an answer
// would follow it there. Both are dropped, and nothing is sent until a
// client comes.
void client_left(Run& run) {
  drop_output(run);
  if (run.settings.verbose) say(run, "the client closed the port");
  if (run.image_dirty) save(run);
}

// Counts the clients that have the port open. A second program that opens
// the port while a client has it (and is refused by it) changes nothing.
// (The kernel folds two identical events that follow each other unread:
// two opens at the same instant count once. Programs take the port one at
// a time, so this does not arise in use.)
void on_client(Run& run, ClientEvent event) {
  if (event == ClientEvent::opened && ++run.clients == 1) greet_client(run);
  if (event == ClientEvent::closed && run.clients > 0 && --run.clients == 0) client_left(run);
}

void follow_clients(Run& run) {
  for (ClientEvent event : client_events(run.line)) on_client(run, event);
}

// The client's bytes; false when the line failed.
bool take_input(Run& run, char* buf, size_t size, Ns now) {
  LineRead got = line_read(run.line, buf, size);
  errno = got.error;
  // Bytes read while no client has the port are the last ones of a
  // client that left: no one waits for their answers.
  if (got.size > 0 && run.clients > 0) {
    run.last_rx = now;
    feed(run, buf, got.size, now);
  }
  if (got.client_left) on_client(run, ClientEvent::closed);
  return got.error == 0;
}

// The chip between bytes: its CPU runs up to now (paced) and what the chip
// sends unasked goes out like an answer.
bool chip_runs(const Run& run) { return run.adapter.mode == Mode::ocd; }

// What the program sent on UART0 goes to its port; a run that waits for a
// text takes the bytes up to it and no more.
void send_uart_output(Run& run, Chip& chip) {
  std::string out = take_uart_output(chip);
  if (run.settings.end) out.resize(watch_output(*run.settings.end, out));
  if (run.settings.uart && !uart_port_write(*run.settings.uart, out))
    say(run, std::string("UART0's port failed: ") + std::strerror(errno));
}

// The run's own next moment (--cycles, a scenario's step), no_event: none.
uint64_t run_event(const Run& run) {
  const Chip& chip = run.adapter.chip;
  return run.settings.end ? cycle_limit(*run.settings.end, chip.cpu.cycles) : no_event;
}

void run_chip(Run& run, Ns now) {
  if (!chip_runs(run)) return;
  Chip& chip = run.adapter.chip;
  uint64_t event = std::min(next_event(chip), run_event(run));
  if (chip_idle(chip) && event == no_event) {
    stand_still(run.pacing);
    return;
  }
  uint64_t target = chip_idle(chip) ? idle_target(run.pacing, chip.cpu.cycles, now)
                                    : pace_target(run.pacing, chip.cpu.cycles, now);
  // Nothing to run until the next event. One due this very cycle (a byte the
  // host has just begun to send to a halted CPU) still needs a step of chip
  // time: advance_chip would have nothing to do and the loop would spin.
  if (run.pacing.full_speed && chip_idle(chip)) target = std::max(event, chip.cpu.cycles + 1);
  target = std::min(target, run_event(run));
  advance_chip(chip, target);
  enqueue(run.out, take_output(run.adapter), now);
  // A scenario reads what the program sends with no port to send it to.
  if (run.settings.uart || (run.settings.end && run.settings.end->scenario)) send_uart_output(run, chip);
  if (run.settings.board) board::check_contention(*run.settings.board, chip);
  run.image_dirty |= !run.settings.image.empty() && chip.flash_changed;
  chip.flash_changed = false;
}

// With no UART0 port the host never sends.
void check_run_end(Run& run, Ns now) {
  if (!run.settings.end || !chip_runs(run)) return;
  run_steps(*run.settings.end, run.adapter.chip);
  const Chip& chip = run.adapter.chip;
  bool input_done = !run.settings.uart || uart_input_done(*run.settings.uart, chip);
  check_end(*run.settings.end, chip, input_done, now);
}

// How long the chip lets the board wait: -1 while only the host can change it.
Ns chip_wait(const Run& run, Ns now) {
  if (!chip_runs(run)) return -1;
  const Chip& chip = run.adapter.chip;
  if (!chip_idle(chip)) return slice_wait(run.pacing, chip.cpu.cycles, now);
  uint64_t event = std::min(next_event(chip), run_event(run));
  if (event == no_event) return -1;
  if (run.pacing.full_speed || !run.pacing.anchored) return 0;
  return std::max<Ns>(0, wall_time_of(run.pacing, event) - now);
}

// The console's keys: r resets the chip (its reset pin), s stops or runs
// the CPU (debug mode), v shows the registers; the board's parts have
// theirs.
void on_keys(Run& run, const std::string& keys) {
  BoardConsole& console = *run.settings.console;
  Chip& chip = run.adapter.chip;
  for (char key : keys) {
    // A console that hands Ctrl+C over as a key (processed input off, or a
    // terminal that passes it on) ends the board as the signal does.
    if (key == '\x03') {
      run.interrupt_key = true;
      return;
    }
    if (run.settings.board && board::board_key(*run.settings.board, chip, key)) continue;
    switch (key | 0x20) {
      case 'r': reset_chip(chip, ResetCause::pin); break;
      case 's': set_control(chip, chip.control ^ control_debug_mode); break;
      case 'v': show_lines(console, registers_text(chip)); break;
      default: break;
    }
  }
}

// What the chip has to say (a register the board does not model): a line
// above the status line, or on standard error without a console.
void show_notice(Run& run) {
  std::string& notice = run.adapter.chip.notice;
  if (notice.empty()) return;
  say(run, notice);
  notice.clear();
}

// The status line: the chip's state, PC, the pins, a UART0 warning; below
// it the board's LCDs and digits, built only after they changed.
void update_status(Run& run, Ns now) {
  show_notice(run);
  BoardConsole* console = run.settings.console;
  if (!console || !console->active || !chip_runs(run)) return;
  const Chip& chip = run.adapter.chip;
  const board::Board* board = run.settings.board;
  std::string text = status_text(chip);
  if (board) text += "  " + board::board_status(*board, chip);
  bool below = board && board::display_changes(*board) != run.display_changes;
  // A change of state, of the pins or of a display shows at once (at most
  // 50 times a second), a running PC five times a second.
  auto state = [](const std::string& t) {
    size_t pc = t.find("  PC=");
    return t.substr(0, pc) + t.substr(std::min(t.size(), pc + 9));
  };
  Ns period = below || state(text) != state(console->status) ? 20 * ms : 200 * ms;
  run.status_due = -1;
  if (text == console->status && !below && console->status_shown) return;
  if (now - run.status_at < period) {
    run.status_due = run.status_at + period;  // the loop wakes for it
    return;
  }
  if (below) {
    run.display_changes = board::display_changes(*board);
    show_below(*console, board::board_display(*board));
  }
  show_status(*console, text);
  run.status_at = now;
}

// The trace reaches its file at least every 100 ms while the chip runs and
// at once when it rests (debug mode, HALT, STOP), so a viewer can follow.
constexpr Ns trace_period = 100 * ms;
void flush_trace(Run& run, Ns now) {
  PinTrace* trace = run.settings.trace;
  if (!trace || !trace->open || !trace->vcd.unflushed) return;
  if (now - run.trace_flushed < trace_period && !chip_idle(run.adapter.chip)) return;
  periph::vcd_flush(trace->vcd);
  run.trace_flushed = now;
}

Ns earliest(Ns a, Ns b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

Ns wait_time(const Run& run, Ns now) {
  Ns wait = -1;
  // Wake a little early: the loop spins the rest (wait_until).
  if (run.out.pending() && run.out.period && now < run.out.due)
    wait = std::max<Ns>(0, run.out.due - spin_time - now);
  if (run.image_dirty) {
    Ns idle = std::max<Ns>(0, run.last_rx + image_idle - now);
    wait = earliest(wait, idle);
  }
  if (run.status_due >= 0) wait = earliest(wait, std::max<Ns>(0, run.status_due - now));
  if (run.settings.end && run.settings.end->deadline >= 0)
    wait = earliest(wait, std::max<Ns>(0, run.settings.end->deadline - now));
  return earliest(wait, chip_wait(run, now));
}

}  // namespace

std::string serve(Line& line, Adapter& adapter, const ServeSettings& settings,
                  const volatile sig_atomic_t& stop) {
  Run run{line, adapter, settings, Outgoing{}, false, false, 0, 0, {}, {}, settings.pacing, 0};
  if (watch_fd(line) < 0) run.clients = 1;  // opens unseen: always serve
  if (settings.baud) run.out.period = 10'000'000'000 / settings.baud;
  char buf[4096];
  std::string failure;
  while (!stop && !run.interrupt_key) {
    Ns now = now_ns();
    run_chip(run, now);
    check_run_end(run, now);
    update_status(run, now);
    flush_trace(run, now);
    if (settings.end && settings.end->done) break;
    if (run.out.pending() && run.out.period && run.out.due > now && run.out.due - now < 2 * ms) {
      wait_until(run.out.due);
      now = now_ns();
    }
    if (!send_due(run.out, line, now)) { failure = std::strerror(errno); break; }
    if (run.closing && !run.out.pending()) { let_client_read(line, stop); break; }
    int keys = settings.console ? console_fd(*settings.console) : -1;
    UartPort* uart = chip_runs(run) ? settings.uart : nullptr;
    // A descriptor is left out while nothing is wanted of it: a connection
    // that has failed would wake the wait for ever.
    bool uart_input = uart && uart_wants_input(*uart, adapter.chip);
    Watch fds[6] = {{-1},
                    {-1, true},
                    {watch_fd(line)},
                    {keys},
                    {uart_input ? input_fd(uart->line) : -1},
                    {uart ? watch_fd(uart->line) : -1}};
    if (!run.closing && run.out.pending() < max_pending) fds[0].fd = input_fd(line);
    if (run.out.pending() && (run.out.period == 0 || now >= run.out.due)) fds[1].fd = output_fd(line);
    wait_ready(fds, wait_time(run, now));
    if (stop) break;
    now = now_ns();
    if (fds[3].ready) on_keys(run, read_keys(*settings.console));
    if (settings.reset_button && *settings.reset_button && chip_runs(run)) {
      *settings.reset_button = 0;
      reset_chip(adapter.chip, ResetCause::pin);
    }
    if (fds[5].ready) uart_port_clients(*uart);
    if (fds[4].ready) uart_port_input(*uart, adapter.chip);
    // Before any byte read now: the new client's bytes come after its open.
    if (fds[2].ready) follow_clients(run);
    if (fds[0].ready && !take_input(run, buf, sizeof buf, now)) {
      failure = std::strerror(errno);
      break;
    }
    if (run.image_dirty && now - run.last_rx >= image_idle) save(run);
  }
  if (stop && settings.end) interrupted(*settings.end, adapter.chip);
  if (run.image_dirty) save(run);
  return failure.empty() ? "" : "the line failed: " + failure;
}

}  // namespace vboard
