// The host on Windows: the performance counter, the console's control
// events as stop requests, and one wait on the sockets (WSAPoll) and
// standard input. A control event cannot wake WSAPoll, so a wait looks at
// the stop flag every 100 ms, and every 20 ms while standard input is
// watched as well (its handle cannot be waited on beside sockets).
#include <winsock2.h>
#include <windows.h>

#include <process.h>

#include <algorithm>
#include <vector>

#include "vboard/host.h"
#include "vboard/win32/stdin_watch.h"

namespace vboard {
namespace {

constexpr int stop_slice_ms = 100;
constexpr int stdin_slice_ms = 20;

volatile sig_atomic_t* stop_flag = nullptr;
HANDLE stdin_signalled = nullptr;

// Runs on a thread the system makes for the event. Windows ends the process
// when the handler of a closed window returns: it waits here for main to
// end the board (which ends the process) instead.
BOOL WINAPI on_control(DWORD event) {
  if (!stop_flag) return FALSE;
  bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  *stop_flag = interrupt ? SIGINT : SIGTERM;
  if (!interrupt) Sleep(20000);
  return TRUE;
}

Ns frequency() {
  static const Ns hz = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return Ns(f.QuadPart);
  }();
  return hz;
}

bool stdin_ready() { return stdin_signalled && WaitForSingleObject(stdin_signalled, 0) == WAIT_OBJECT_0; }

}  // namespace

namespace win32 {
void watch_stdin(HANDLE signalled) { stdin_signalled = signalled; }
void control_handler_first() {
  SetConsoleCtrlHandler(on_control, FALSE);
  SetConsoleCtrlHandler(on_control, TRUE);
}
}  // namespace win32

Ns now_ns() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  Ns hz = frequency();
  return Ns(t.QuadPart / hz) * 1'000'000'000 + Ns(t.QuadPart % hz) * 1'000'000'000 / hz;
}

void sleep_until(Ns moment) {
  Ns left = moment - now_ns();
  if (left > 0) Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
}

// Sleep() otherwise rounds up to the 15.6 ms tick.
void sharpen_timers() {
  using Begin = UINT(WINAPI*)(UINT);
  if (HMODULE winmm = LoadLibraryA("winmm.dll"))
    if (auto begin = reinterpret_cast<Begin>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod"))))
      begin(1);
}

int process_id() { return _getpid(); }

bool have_ptys() { return false; }

bool stdout_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void take_stop_requests(volatile sig_atomic_t& stop, volatile sig_atomic_t&) {
  stop_flag = &stop;
  SetConsoleCtrlHandler(on_control, TRUE);
}

void wait_ready(std::span<Watch> watches, Ns wait) {
  std::vector<WSAPOLLFD> fds;
  std::vector<size_t> of;  // the watch of each entry in fds
  bool want_stdin = false;
  for (size_t i = 0; i < watches.size(); ++i) {
    watches[i].ready = false;
    if (watches[i].fd == stdin_watch) want_stdin = true;
    if (watches[i].fd <= 0) continue;
    fds.push_back({static_cast<SOCKET>(watches[i].fd), short(watches[i].write ? POLLWRNORM : POLLRDNORM), 0});
    of.push_back(i);
  }
  Ns deadline = wait < 0 ? -1 : now_ns() + wait;
  while (true) {
    Ns left = deadline < 0 ? Ns(stop_slice_ms) * 1'000'000 : std::max<Ns>(0, deadline - now_ns());
    int step = static_cast<int>(std::min<Ns>((left + 999'999) / 1'000'000, want_stdin ? stdin_slice_ms : stop_slice_ms));
    bool any = false;
    if (fds.empty()) {
      if (want_stdin && stdin_signalled) WaitForSingleObject(stdin_signalled, step);
      else Sleep(step);
    } else if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), step) > 0) {
      for (size_t k = 0; k < fds.size(); ++k) {
        watches[of[k]].ready = fds[k].revents != 0;
        any |= fds[k].revents != 0;
      }
    }
    if (want_stdin && stdin_ready()) {
      for (Watch& w : watches) w.ready |= w.fd == stdin_watch;
      any = true;
    }
    if (any || (stop_flag && *stop_flag) || (deadline >= 0 && now_ns() >= deadline)) return;
  }
}

}  // namespace vboard
