// Pseudo-terminal set-up and the COMn link.
#include "vboard/pty_link.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vboard {
namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string read_link(const std::string& path) {
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// "" when the link may be made; a reason when an entry is in the way.
std::string check_existing(const std::string& link, const std::string& option) {
  struct stat st;
  if (lstat(link.c_str(), &st) != 0) return "";
  if (!S_ISLNK(st.st_mode))
    return link + " exists and is not a symbolic link; remove it or choose another " + option;
  std::string target = read_link(link);
  struct stat tst;
  bool dangling = stat(link.c_str(), &tst) != 0;
  if (dangling || target.rfind("/dev/pts/", 0) == 0) return "";
  return link + " links to " + target + "; remove it or choose another " + option;
}

std::string make_link(const std::string& slave, const std::string& link, const std::string& option) {
  if (std::string reason = check_existing(link, option); !reason.empty()) return reason;
  // A new link under a temporary name, renamed over the old one: the port is
  // never missing for a client that looks at the wrong moment.
  std::string tmp = link + ".vboard." + std::to_string(getpid());
  unlink(tmp.c_str());
  if (symlink(slave.c_str(), tmp.c_str()) != 0) return errno_text("cannot create " + link);
  if (rename(tmp.c_str(), link.c_str()) != 0) {
    std::string reason = errno_text("cannot create " + link);
    unlink(tmp.c_str());
    return reason;
  }
  return "";
}

// The pid a board wrote into its lock file; 0 when it has not written it yet.
long pid_in(int fd) {
  char text[32] = {};
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

bool same_file(int fd, const std::string& path) {
  struct stat held, there;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &there) == 0 &&
         held.st_ino == there.st_ino && held.st_dev == there.st_dev;
}

enum class Lock { ours, taken, failed };

// The lock file is locked for the board's life. A board that ends removes
// it while still holding the lock, so a board that opened the old file just
// before must check that its lock is on the file still there. fd stays open
// unless the open failed.
Lock lock_claim(const std::string& path, int& fd) {
  for (;;) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Lock::failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? Lock::taken : Lock::failed;
    if (same_file(fd, path)) return Lock::ours;
    close(fd);
  }
}

std::string claim_link(PtyLine& line) {
  size_t slash = line.link_path.rfind('/') + 1;
  std::string name = line.link_path.substr(slash);
  line.claim_path = line.link_path.substr(0, slash) + "." + name + ".lock";
  int fd = -1;
  Lock lock = lock_claim(line.claim_path, fd);
  std::string reason = errno_text("cannot lock " + line.claim_path);
  if (lock == Lock::ours) {
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) >= 0) {
      line.claim = fd;
      return "";
    }
    reason = errno_text("cannot write " + line.claim_path);
    unlink(line.claim_path.c_str());
  } else if (lock == Lock::taken) {
    long pid = pid_in(fd);
    line.holder = pid > 0 ? pid : -1;
    reason = name + " is served by another board" +
             (pid > 0 ? " (pid " + std::to_string(pid) + ")" : "") +
             "; end that board first, or choose another " + line.option;
  }
  if (fd >= 0) close(fd);
  return reason;
}

void release_claim(PtyLine& line) {
  if (line.claim < 0) return;
  unlink(line.claim_path.c_str());
  close(line.claim);
  line.claim = -1;
}

std::string open_pty(PtyLine& line) {
  line.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (line.master < 0) return errno_text("cannot open a pseudo-terminal");
  if (grantpt(line.master) != 0 || unlockpt(line.master) != 0)
    return errno_text("cannot unlock the pseudo-terminal");
  const char* name = ptsname(line.master);
  if (!name) return errno_text("cannot name the pseudo-terminal");
  line.slave_path = name;
  line.keep_slave = open(name, O_RDWR | O_NOCTTY);
  if (line.keep_slave < 0) return errno_text("cannot open " + line.slave_path);
  struct termios t;
  if (tcgetattr(line.keep_slave, &t) == 0) {
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    tcsetattr(line.keep_slave, TCSANOW, &t);
  }
  line.open_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (line.open_watch >= 0)
    inotify_add_watch(line.open_watch, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
  fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK);
  fcntl(line.master, F_SETFD, FD_CLOEXEC);
  fcntl(line.keep_slave, F_SETFD, FD_CLOEXEC);
  return "";
}

}  // namespace

std::string open_pty_line(const std::string& dir, int port, PtyLine& line) {
  line.link_path = (dir.empty() ? std::string(".") : dir) + "/COM" + std::to_string(port);
  std::string reason = claim_link(line);
  if (reason.empty()) reason = open_pty(line);
  if (reason.empty()) reason = make_link(line.slave_path, line.link_path, line.option);
  if (!reason.empty()) {
    line.link_path.clear();  // not ours: close_pty_line must leave it alone
    close_pty_line(line);
  }
  return reason;
}

std::vector<ClientEvent> pty_client_events(const PtyLine& line) {
  alignas(inotify_event) char events[4096];
  std::vector<ClientEvent> seen;
  for (ssize_t n; line.open_watch >= 0 && (n = read(line.open_watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->mask & IN_OPEN) seen.push_back(ClientEvent::opened);
      if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) seen.push_back(ClientEvent::closed);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return seen;
}

ssize_t pty_read(PtyLine& line, char* bytes, size_t n) { return read(line.master, bytes, n); }
ssize_t pty_write(PtyLine& line, const char* bytes, size_t n) { return write(line.master, bytes, n); }

void pty_drop_unread(const PtyLine& line) { tcflush(line.keep_slave, TCIFLUSH); }

int pty_unread_by_client(const PtyLine& line) {
  int n = 0;
  if (line.keep_slave < 0 || ioctl(line.keep_slave, FIONREAD, &n) != 0) return 0;
  return n;
}

void close_pty_line(PtyLine& line) {
  if (!line.link_path.empty() && read_link(line.link_path) == line.slave_path)
    unlink(line.link_path.c_str());
  line.link_path.clear();
  if (line.master >= 0) close(line.master);
  if (line.keep_slave >= 0) close(line.keep_slave);
  if (line.open_watch >= 0) close(line.open_watch);
  line.master = line.keep_slave = line.open_watch = -1;
  release_claim(line);
}

}  // namespace vboard
