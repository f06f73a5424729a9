// The pseudo-terminal harness: programs under test on a pty or a pipe, and
// the far end of a serial line linked as COMn.
#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <stdexcept>

namespace harness {
namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int left_ms(long long deadline) {
  long long left = deadline - now_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A test writing to a program that has already ended must not die of SIGPIPE.
void ignore_sigpipe() {
  static bool done = false;
  if (done) return;
  done = true;
  signal(SIGPIPE, SIG_IGN);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = write(fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<size_t>(done));
    } else if (done < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 1000);
    } else {
      return;  // the other end is gone
    }
  }
}

// Reads what is waiting on fd within timeout_ms; false once fd is at its
// end (a pty master whose slave side is all closed gives EIO).
bool read_into(int fd, std::string& into, int timeout_ms) {
  pollfd in{fd, POLLIN, 0};
  if (poll(&in, 1, timeout_ms) <= 0) return true;
  char buffer[4096];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) into.append(buffer, static_cast<size_t>(got));
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  return got > 0;
}

// The child's side: environment, directory and the program.
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd, const std::vector<std::string>& env) {
  signal(SIGPIPE, SIG_DFL);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C.UTF-8", 1);
  setenv("TERM", "xterm", 1);
  for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int open_master(std::string& slave_path) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  slave_path = ptsname(master);
  return master;
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// ---- TempDir -------------------------------------------------------------

TempDir::TempDir() {
  char pattern[] = "/tmp/ez8test.XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

// ---- PtyProgram ----------------------------------------------------------

PtyProgram::PtyProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::vector<std::string>& env) {
  ignore_sigpipe();
  std::string slave_path;
  master_ = open_master(slave_path);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    int slave = open(slave_path.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    exec_program(program, args, cwd, env);
  }
}

PtyProgram::~PtyProgram() {
  if (running()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyProgram::type(std::string_view keys) { write_all(master_, keys); }

void PtyProgram::pump(int timeout_ms) {
  if (master_ < 0) return;
  if (!read_into(master_, output_, timeout_ms)) {
    close(master_);  // every slave is closed: no more output can come
    master_ = -1;
  }
}

bool PtyProgram::wait_for(std::string_view text, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  while (true) {
    size_t found = output_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      return true;
    }
    if (master_ < 0 || left_ms(deadline) == 0) return false;
    pump(left_ms(deadline));
  }
}

std::string PtyProgram::output() {
  pump(0);
  return output_;
}

void PtyProgram::mark_all_seen() {
  pump(0);
  mark_ = output_.size();
}

int PtyProgram::wait_exit(int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  while (status_ < 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = decode_status(status);
      break;
    }
    if (left_ms(deadline) == 0) return -1;
    // Keep reading so a program that writes on its way out never blocks;
    // the short step only bounds how soon the exit is noticed.
    if (master_ >= 0) pump(std::min(left_ms(deadline), 20));
    else poll(nullptr, 0, std::min(left_ms(deadline), 20));
  }
  while (master_ >= 0 && output_.size() < (1u << 30)) {
    size_t before = output_.size();
    pump(0);
    if (output_.size() == before) break;
  }
  return status_;
}

bool PtyProgram::running() {
  if (status_ >= 0 || pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  status_ = decode_status(status);
  return false;
}

// ---- LinkedPty -----------------------------------------------------------

LinkedPty::LinkedPty(const std::string& dir, int port) {
  ignore_sigpipe();
  master_ = open_master(slave_path_);
  keep_slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (keep_slave_ < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
  // Raw from the start: nothing the test sends is echoed or translated
  // before the program under test configures the line itself.
  termios raw{};
  tcgetattr(keep_slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(keep_slave_, TCSANOW, &raw);
  link_ = dir + "/COM" + std::to_string(port);
  unlink(link_.c_str());
  if (symlink(slave_path_.c_str(), link_.c_str()) != 0) throw std::runtime_error("cannot link " + link_);
}

LinkedPty::~LinkedPty() {
  unlink(link_.c_str());
  if (keep_slave_ >= 0) close(keep_slave_);
  if (master_ >= 0) close(master_);
}

void LinkedPty::send(std::string_view bytes) { write_all(master_, bytes); }

void LinkedPty::pump(int timeout_ms) { read_into(master_, received_, timeout_ms); }

std::string LinkedPty::receive(size_t n, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  while (received_.size() < n && left_ms(deadline) > 0) pump(left_ms(deadline));
  return received_;
}

std::string LinkedPty::received() {
  size_t before = 0;
  do {
    before = received_.size();
    pump(0);
  } while (received_.size() != before);
  return received_;
}

// ---- run_with_stdin ------------------------------------------------------

RunResult run_with_stdin(const std::string& program, std::string_view input, const std::string& cwd,
                         int timeout_ms, const std::vector<std::string>& env) {
  ignore_sigpipe();
  RunResult result;
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    exec_program(program, {}, cwd, env);
  }
  close(to_child[0]);
  close(from_child[1]);
  fcntl(to_child[1], F_SETFL, O_NONBLOCK);
  long long deadline = now_ms() + timeout_ms;
  int in = to_child[1];
  int out = from_child[0];
  if (input.empty()) close(in), in = -1;
  // Feed stdin and drain stdout together, so neither pipe can fill up.
  while (out >= 0 && left_ms(deadline) > 0) {
    pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(fds, 2, left_ms(deadline)) <= 0) continue;
    if (fds[0].revents && !read_into(out, result.output, 0)) close(out), out = -1;
    if (in >= 0 && fds[1].revents) {
      ssize_t done = write(in, input.data(), input.size());
      if (done > 0) input.remove_prefix(static_cast<size_t>(done));
      if (done < 0 && errno != EAGAIN && errno != EINTR) input = {};
      if (input.empty()) close(in), in = -1;
    }
  }
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && left_ms(deadline) > 0) poll(nullptr, 0, 20);
  if (ended != pid) {
    kill(pid, SIGKILL);  // a hang: the status stays -1
    waitpid(pid, &status, 0);
    return result;
  }
  result.status = decode_status(status);
  return result;
}

// ---- run_split -----------------------------------------------------------

SplitRun run_split(const TempDir& dir, const std::string& command_line) {
  std::string command = "cd '" + dir.path() + "' && " + command_line + " > run.out 2> run.err";
  int status = std::system(command.c_str());
  return SplitRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("run.out"), dir.read("run.err")};
}

}  // namespace harness
