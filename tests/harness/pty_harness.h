// Runs a program on a pseudo-terminal, as a user in a real terminal would:
// type keys, wait for what the screen shows, collect the exit status.
// Every wait has a generous time-out that only runs out on a real hang.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace harness {

// A fresh directory under /tmp, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;  // path() + "/" + name
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;  // "" when missing
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// Makes dir the current directory (where COMn entries name the ports) until
// destruction, which goes back to the directory before.
class InDir {
 public:
  explicit InDir(const std::string& dir);
  ~InDir();
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;

 private:
  std::string before_;
};

// A program with a pseudo-terminal as its console (80 columns, 24 lines,
// TERM=xterm, LANG=C.UTF-8 unless env overrides).
class PtyProgram {
 public:
  PtyProgram(const std::string& program, const std::vector<std::string>& args = {},
             const std::string& cwd = "", const std::vector<std::string>& env = {});
  ~PtyProgram();  // kills the program if it still runs
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void type(std::string_view keys);
  // Waits until the output from the current mark on contains text; moves the
  // mark past it. False on time-out.
  bool wait_for(std::string_view text, int timeout_ms = 10000);
  std::string output();  // everything shown so far, raw bytes
  void mark_all_seen();  // later waits only look at newer output
  // Exit status (0-255), 128 + signal, or -1 on time-out.
  int wait_exit(int timeout_ms = 10000);
  bool running();
  pid_t pid() const { return pid_; }

 private:
  void pump(int timeout_ms);
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
  size_t mark_ = 0;
};

// A pseudo-terminal pair whose slave is linked as COMn in a directory: the
// far end of a serial line that a program under test opens as port n.
class LinkedPty {
 public:
  LinkedPty(const std::string& dir, int port);
  ~LinkedPty();
  LinkedPty(const LinkedPty&) = delete;
  LinkedPty& operator=(const LinkedPty&) = delete;
  void send(std::string_view bytes);
  // Waits until at least n bytes arrived in total; returns everything received.
  std::string receive(size_t n, int timeout_ms = 10000);
  std::string received();  // what has arrived so far, without waiting
  const std::string& slave_path() const { return slave_path_; }

 private:
  void pump(int timeout_ms);
  int master_ = -1;
  int keep_slave_ = -1;  // keeps the line up between the program's opens
  std::string slave_path_;
  std::string link_;
  std::string received_;
};

// Runs a program with the given bytes as its standard input and its
// standard output a pipe (neither a terminal; LANG=C.UTF-8 unless env
// overrides) and returns what it wrote on standard output.
struct RunResult {
  int status = -1;
  std::string output;
};
RunResult run_with_stdin(const std::string& program, std::string_view input,
                         const std::string& cwd = "", int timeout_ms = 20000,
                         const std::vector<std::string>& env = {});

// Runs a shell command line in dir, its standard output and standard error
// in the files run.out and run.err there, and returns its exit status and
// both texts apart. Put `timeout` in the line: it only fires on a hang.
struct SplitRun {
  int status = -1;
  std::string out, err;
};
SplitRun run_split(const TempDir& dir, const std::string& command_line);

}  // namespace harness
