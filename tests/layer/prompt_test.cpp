// The console end to end: a probe program at real prompts, on a
// pseudo-terminal as in a user's terminal, and with stdin from a pipe.
#include <gtest/gtest.h>

#include <signal.h>

#include "pty_harness.h"

namespace {

using harness::PtyProgram;

TEST(Prompt, AnswersAreEditedOnTheLine) {
  PtyProgram probe(PROMPT_PROBE_PATH, {"item:Name?", "line:Again="});
  ASSERT_TRUE(probe.wait_for("Name?"));
  probe.type("abc\x7f" "d, rest\r");  // Backspace, then an item cut at the comma
  EXPECT_TRUE(probe.wait_for("<item=abd>"));
  ASSERT_TRUE(probe.wait_for("Again="));
  probe.type("xyz\x1b" "q\x1b[D" "p \r");  // Esc erases; Left, then insert before q
  EXPECT_TRUE(probe.wait_for("<line=p q>")) << probe.output();
  EXPECT_EQ(probe.wait_exit(), 0);
  EXPECT_EQ(probe.output().find("Name?? "), std::string::npos) << "nothing is added to a prompt";
}

TEST(Prompt, KeysArriveAsKeyCodes) {
  PtyProgram probe(PROMPT_PROBE_PATH, {"key", "key", "key", "poll", "poll"});
  ASSERT_TRUE(probe.wait_for("probe ready"));
  probe.type("y");
  EXPECT_TRUE(probe.wait_for("<key=121>"));
  probe.type("\x1b[A");
  EXPECT_TRUE(probe.wait_for("<key=18687>"));
  probe.type("\x7f");
  EXPECT_TRUE(probe.wait_for("<key=8>"));
  probe.type("\x1bOP");
  EXPECT_TRUE(probe.wait_for("<poll=FF 3B>"));
  probe.type("a");
  EXPECT_TRUE(probe.wait_for("<poll=61>"));
  EXPECT_EQ(probe.wait_exit(), 0);
}

TEST(Prompt, KeysTypedWhileBusyWaitInTheQueue) {
  PtyProgram probe(PROMPT_PROBE_PATH, {"item:A=", "key", "key"});
  ASSERT_TRUE(probe.wait_for("A="));
  probe.type("1\rxy");
  EXPECT_TRUE(probe.wait_for("<key=120>"));
  EXPECT_TRUE(probe.wait_for("<key=121>"));
  EXPECT_EQ(probe.wait_exit(), 0);
}

// A shell that shows the terminal's settings before and after a command
// (its own trap keeps it alive when Ctrl+C reaches the whole process group),
// then "ended".
std::string around(const std::string& command) {
  return "trap : INT; stty -g; echo; " + command + "; echo \"status=$?\"; stty -g; echo ended";
}

// The settings shown before and after the command are the same.
void expect_terminal_restored(harness::PtyProgram& shell) {
  ASSERT_TRUE(shell.wait_for("ended")) << shell.output();
  std::string out = shell.output();
  std::string before = out.substr(0, out.find("\r\n"));
  size_t status = out.find("status=");
  std::string after = out.substr(out.find("\r\n", status) + 2);
  after = after.substr(0, after.find("\r\n"));
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(before, after);
}

TEST(Prompt, CtrlCEndsWithStatusZeroAndRestoresTheTerminal) {
  PtyProgram shell("/bin/sh", {"-c", around(std::string(PROMPT_PROBE_PATH) + " key")});
  ASSERT_TRUE(shell.wait_for("probe ready"));
  shell.type("\x03");
  ASSERT_TRUE(shell.wait_for("^C")) << shell.output();
  ASSERT_TRUE(shell.wait_for("status=0")) << shell.output();
  expect_terminal_restored(shell);
}

TEST(Prompt, CtrlCIsShownOnceWhenKeysComeFromAPipe) {
  // The terminal echoes the interrupt itself when it is not raw. The keys
  // come from a pipe that the shell keeps open and silent.
  harness::TempDir dir;
  PtyProgram shell("/bin/sh", {"-c", around("mkfifo keys; exec 3<>keys; " + std::string(PROMPT_PROBE_PATH) +
                                            " key <keys")},
                   dir.path());
  ASSERT_TRUE(shell.wait_for("probe ready"));
  shell.type("\x03");
  ASSERT_TRUE(shell.wait_for("status=0")) << shell.output();
  std::string out = shell.output();
  size_t first = out.find("^C");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(out.find("^C", first + 2), std::string::npos) << out;
}

TEST(Prompt, OutputToAPipeStillShowsTheTypingAndRestoresTheTerminal) {
  // The reader of the output goes away first ("gone"): writing on must
  // neither kill the program with the terminal raw nor stop the answers.
  std::string command = std::string(PROMPT_PROBE_PATH) +
                        " item:Q= key | (head -c 3 >/dev/null; echo gone)";
  PtyProgram shell("/bin/sh", {"-c", around(command)});
  ASSERT_TRUE(shell.wait_for("gone"));
  shell.type("ab\r");
  ASSERT_TRUE(shell.wait_for("ab")) << "typing shows on the terminal";
  shell.type("y");
  expect_terminal_restored(shell);
}

TEST(Prompt, ACrashStillRestoresTheTerminal) {
  PtyProgram shell("/bin/sh", {"-c", around(std::string(PROMPT_PROBE_PATH) + " abort")});
  ASSERT_TRUE(shell.wait_for("probe ready"));
  expect_terminal_restored(shell);
}

TEST(Prompt, PrintZonesFollowTheConsoleWidth) {
  // The terminal is 80 columns: zones end at column 66, and the column
  // counter runs modulo the width once a line has wrapped.
  const std::string long_line(85, 'x');  // column 5 after the wrap
  PtyProgram probe(PROMPT_PROBE_PATH, {"zone:Source file =", "print:X\r\n", "zone:" + std::string(55, 'a'),
                                       "print:\r\n", "zone:" + std::string(56, 'b'), "print:\r\n",
                                       "zone:" + long_line});
  ASSERT_TRUE(probe.wait_for("probe done"));
  std::string out;
  for (char c : probe.output()) {
    if (c != '\r') out += c;  // the terminal adds a CR to every LF
  }
  EXPECT_NE(out.find("\nSource file = |X\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n" + std::string(55, 'a') + " |\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n" + std::string(56, 'b') + "\n|\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n" + long_line + std::string(9, ' ') + "|"), std::string::npos) << out;
}

TEST(Prompt, HangUpIsAKeyAndThenTheEnd) {
  PtyProgram probe(PROMPT_PROBE_PATH, {"key", "key"});
  ASSERT_TRUE(probe.wait_for("probe ready"));
  kill(probe.pid(), SIGHUP);
  EXPECT_TRUE(probe.wait_for("<key=27647>"));  // 255 + 256 * 107
  EXPECT_EQ(probe.wait_exit(), 0) << "a program that reads keys after the hang-up ends";
  EXPECT_EQ(probe.output().find("probe done"), std::string::npos);
}

TEST(Prompt, TerminateEndsWithStatusZero) {
  PtyProgram probe(PROMPT_PROBE_PATH, {"line:Wait="});
  ASSERT_TRUE(probe.wait_for("Wait="));
  kill(probe.pid(), SIGTERM);
  EXPECT_EQ(probe.wait_exit(), 0);
}

TEST(Prompt, CodePage932IsShownAsUtf8) {
  PtyProgram probe(PROMPT_PROBE_PATH, {"print:\x93\xfa\x96\x7b|\xb1|\x80|"});
  EXPECT_TRUE(probe.wait_for("\xe6\x97\xa5\xe6\x9c\xac|\xef\xbd\xb1|?|"));  // 日本|ｱ|?|
  EXPECT_EQ(probe.wait_exit(), 0);
}

TEST(Prompt, CodePage932IsUnchangedOutsideUtf8) {
  PtyProgram probe(PROMPT_PROBE_PATH, {"print:\x93\xfa|"}, "", {"LANG=C"});
  EXPECT_TRUE(probe.wait_for("\x93\xfa|"));
  EXPECT_EQ(probe.wait_exit(), 0);
}

TEST(Prompt, StdinFromAPipe) {
  harness::TempDir dir;
  dir.write("PROBE.TXT", "item:Q1=\nkey\nkey\nline:Q2=\nkey\n");
  harness::RunResult run = harness::run_with_stdin(PROMPT_PROBE_PATH, "abc, d\r\ny\n\n zz,\"", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "probe ready\nQ1=abc, d\n<item=abc>\n<key=121>\n<key=13>\nQ2= zz,\"\n"
            "<line= zz,\">\n");
}

TEST(Prompt, EndOfStdinEndsTheProgram) {
  struct Case {
    const char* commands;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"item:Q1=\nitem:Q2=\n", "", "probe ready\nQ1="},
      {"item:Q1=\nitem:Q2=\n", "last", "probe ready\nQ1=last\n<item=last>\nQ2="},
      {"key\nkey\n", "y\n", "probe ready\n<key=121>\n"},
      {"poll\npoll\n", "a", "probe ready\n<poll=61>\n"},  // polling too: never a hang
      // Polled keys are typed text: the line end is Enter, even right after a key.
      {"poll\npoll\npoll\npoll\n", "ab\n", "probe ready\n<poll=61>\n<poll=62>\n<poll=0D>\n"},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    dir.write("PROBE.TXT", c.commands);
    harness::RunResult run = harness::run_with_stdin(PROMPT_PROBE_PATH, c.input, dir.path());
    EXPECT_EQ(run.status, 0) << c.commands;
    EXPECT_EQ(run.output, c.output) << c.commands;
  }
}

}  // namespace
