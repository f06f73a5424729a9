// The host on POSIX: CLOCK_MONOTONIC, signals held back except while
// ppoll() waits.
#include "vboard/host.h"

#include <cerrno>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace vboard {
namespace {

volatile sig_atomic_t* stop_flag = nullptr;
volatile sig_atomic_t* reset_flag = nullptr;
void on_stop_signal(int signal_number) { *stop_flag = signal_number; }
void on_reset_signal(int) { *reset_flag = 1; }

timespec to_timespec(Ns ns) { return {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)}; }

}  // namespace

Ns now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Ns(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_until(Ns moment) {
  timespec at = to_timespec(moment);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

// Paced bytes are timed to the microsecond; the default timer slack of
// 50 us would add a tenth of a byte's time at 19200 baud.
void sharpen_timers() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

int process_id() { return static_cast<int>(getpid()); }

bool have_ptys() { return true; }
bool stdout_is_terminal() { return isatty(STDOUT_FILENO); }

void take_stop_requests(volatile sig_atomic_t& stop, volatile sig_atomic_t& reset) {
  stop_flag = &stop;
  reset_flag = &reset;
  sigset_t block;
  sigemptyset(&block);
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(sig, &sa, nullptr);
    sigaddset(&block, sig);
  }
  sa.sa_handler = on_reset_signal;  // SIGUSR1: the reset button
  sigaction(SIGUSR1, &sa, nullptr);
  sigaddset(&block, SIGUSR1);
  signal(SIGPIPE, SIG_IGN);
  sigprocmask(SIG_BLOCK, &block, nullptr);
}

void wait_ready(std::span<Watch> watches, Ns wait) {
  sigset_t wait_mask;
  sigprocmask(SIG_SETMASK, nullptr, &wait_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigdelset(&wait_mask, sig);
  std::vector<pollfd> fds;
  for (const Watch& w : watches) fds.push_back({w.fd, short(w.write ? POLLOUT : POLLIN), 0});
  timespec ts = to_timespec(wait < 0 ? 0 : wait);
  int n = ppoll(fds.data(), fds.size(), wait < 0 ? nullptr : &ts, &wait_mask);
  for (size_t i = 0; i < watches.size(); ++i) watches[i].ready = n > 0 && fds[i].revents != 0;
}

}  // namespace vboard
