// The reading thread of a piped standard input.
#include "layer/win32/stdin_feed.h"

namespace layer::win32 {
namespace {

struct FeedState {
  bool started = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE ready = nullptr;  // manual reset: set while there is something to take
  CRITICAL_SECTION lock;
  std::string bytes;
  bool ended = false;
};
FeedState feed;

DWORD WINAPI read_stdin(void*) {
  char buffer[4096];
  while (true) {
    DWORD got = 0;
    bool ok = ReadFile(feed.handle, buffer, sizeof buffer, &got, nullptr) != 0;
    EnterCriticalSection(&feed.lock);
    if (ok && got > 0) feed.bytes.append(buffer, got);
    else feed.ended = true;  // the end of the input, or it broke
    SetEvent(feed.ready);
    bool ended = feed.ended;
    LeaveCriticalSection(&feed.lock);
    if (ended) return 0;
  }
}

}  // namespace

void stdin_feed_start(HANDLE handle) {
  if (feed.started) return;
  feed.started = true;
  feed.handle = handle;
  feed.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  InitializeCriticalSection(&feed.lock);
  HANDLE thread = CreateThread(nullptr, 0, read_stdin, nullptr, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
  } else {
    feed.ended = true;
    SetEvent(feed.ready);
  }
}

HANDLE stdin_feed_event() { return feed.ready; }

Feed stdin_feed_take(std::string& into) {
  EnterCriticalSection(&feed.lock);
  Feed result = Feed::none;
  if (!feed.bytes.empty()) {
    into += feed.bytes;
    feed.bytes.clear();
    result = Feed::bytes;
  } else if (feed.ended) {
    result = Feed::end;
  }
  if (!feed.ended) ResetEvent(feed.ready);
  LeaveCriticalSection(&feed.lock);
  return result;
}

}  // namespace layer::win32
