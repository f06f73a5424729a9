// Every way out of ez8db puts flash back, on every page it planted BRKs in:
// quit and quit stop and the end of the input, with the program stopped and
// with it running; SIGTERM and a closed terminal; a kill, whose record the
// next start reads; a line that goes away; a command cut off by a fault.
// The program has code in four pages whose numbers read differently in hex
// and decimal (08, 0A, 10, 7F, the last), a never-reached label in each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <memory>

#include "debug_board.h"

using ez8db_test::DebugBoard;
using harness::PtyProgram;
using testing::HasSubstr;

namespace {

const std::string four_pages =
    ":SPH    EQU     %FFE\n"
    ":SPL    EQU     %FFF\n"
    "        ORG     %1000\n"
    "        JP      :START\n"
    ":START  DI\n"
    "        LDX     :SPH,#%0F\n"
    "        LDX     :SPL,#%00\n"
    ":LOOP   CALL    :SUBA\n"
    "        CALL    :SUB10\n"
    "        CALL    :SUB7F\n"
    "        JR      :LOOP\n"
    ":NEV08  NOP\n"
    "        ORG     %1400\n"
    ":SUBA   NOP\n"
    "        RET\n"
    ":NEV0A  NOP\n"
    "        ORG     %2000\n"
    ":SUB10  NOP\n"
    "        RET\n"
    ":NEV10  NOP\n"
    "        ORG     %FE00\n"
    ":SUB7F  NOP\n"
    "        RET\n"
    ":NEV7F  NOP\n";

const std::string plant_all = "break :NEV08\nbreak :NEV0A\nbreak :NEV10\nbreak :NEV7F\n";
constexpr int pages[] = {0x08, 0x0A, 0x10, 0x7F};

std::string page_of(const std::string& flash, int page) { return flash.substr(size_t(page) * 0x200, 0x200); }

// The four pages as the load left them, next to what flash holds now.
struct Pages {
  DebugBoard& d;
  std::string loaded;
  explicit Pages(DebugBoard& board) : d(board) {
    d.session("load\nquit\n");
    loaded = d.board.flash();
  }
  // "" when every page is back as loaded, else which are not.
  std::string changed() const {
    std::string now = d.board.flash(), which;
    for (int page : pages) {
      char name[16];
      std::snprintf(name, sizeof name, " page %02X", page);
      if (page_of(now, page) != page_of(loaded, page)) which += name;
    }
    return which;
  }
};

// The board restarted on the same flash image, with faults or without.
void restart_board(DebugBoard& d, std::vector<std::string> faults = {}) {
  if (d.board.program->running()) kill(d.board.program->pid(), SIGTERM);
  d.board.program->wait_exit();
  std::vector<std::string> args = {"--mode", "ocd", "--port", "3", "--dir", d.board.dir.path(),
                                   "--image", d.board.dir.file("flash.bin")};
  for (const std::string& f : faults) args.insert(args.end(), {"--fault", f});
  d.board.program = std::make_unique<PtyProgram>(VBOARD_PATH, args);
  d.board.ready = d.board.program->wait_for("COM3");
}

struct Debugger {
  PtyProgram program;
  explicit Debugger(DebugBoard& d) : program(EZ8DB_PATH, {"--port", "3", "COUNT.LST"}, d.board.dir.path()) {}
  bool command(const std::string& line, const std::string& until) {
    program.type(line + "\r");
    return program.wait_for(until);
  }
  bool plant_all() {
    for (const char* label : {":NEV08", ":NEV0A", ":NEV10", ":NEV7F"}) {
      if (!command(std::string("break ") + label, "Breakpoint ")) return false;
    }
    return program.wait_for("(ez8db) ");
  }
};

// quit, quit stop and the end of the input, stopped and running: a running
// chip ignores flash writes, so each must stop it before the BRKs come out.
TEST(DebuggerExit, QuitAndEndOfInputPutEveryPageBackWhetherTheProgramRunsOrNot) {
  DebugBoard d({}, four_pages);
  ASSERT_TRUE(d.ready());
  Pages p(d);
  struct Case {
    std::string before;  // "" leaves the program running
    std::string ending;
    std::string said;
  } cases[] = {
      {"", "quit\n", "The program runs on."},
      {"", "quit stop\n", "The program stays stopped at %"},
      {"", "", "The program runs on."},
      {"interrupt\n", "quit\n", "The program runs on."},
      {"interrupt\n", "quit stop\n", "The program stays stopped at %"},
      {"interrupt\n", "", "The program runs on."},
  };
  for (const Case& c : cases) {
    std::string name = (c.before.empty() ? "running, " : "stopped, ") + (c.ending.empty() ? "end of input" : c.ending);
    d.session("quit\n");  // running, whatever the case before left
    std::string out = d.session(c.before + plant_all + c.ending);
    EXPECT_THAT(out, HasSubstr("Breakpoint 4 at %FE02")) << name;
    EXPECT_THAT(out, HasSubstr(c.said)) << name;
    EXPECT_EQ(d.status, 0) << name;
    EXPECT_EQ(p.changed(), "") << name << "\n" << out;
    EXPECT_FALSE(d.board.dir.exists("COUNT.BRK")) << name;
  }
  // The program runs on where it was: it stops at the next breakpoint.
  d.session("quit\n");
  std::string out = d.session("break :SUBA\ncontinue\nquit\n");
  EXPECT_THAT(out, HasSubstr("Breakpoint 1, %1400 <:SUBA+0>")) << out;
}

// SIGTERM and a closed terminal (SIGHUP) while the program runs in
// "continue" and while it is stopped at the prompt.
TEST(DebuggerExit, SignalsPutEveryPageBack) {
  DebugBoard d({}, four_pages);
  ASSERT_TRUE(d.ready());
  Pages p(d);
  for (int signal : {SIGTERM, SIGHUP}) {
    for (bool running : {true, false}) {
      std::string name = std::string(signal == SIGTERM ? "SIGTERM" : "SIGHUP") + (running ? " running" : " stopped");
      d.session("quit\n");
      Debugger db(d);
      ASSERT_TRUE(db.program.wait_for("(ez8db) ")) << name;
      ASSERT_TRUE(db.plant_all()) << name;
      if (running) {
        ASSERT_TRUE(db.command("continue", "Continuing.")) << name;
      } else {
        ASSERT_TRUE(db.command("interrupt", "Interrupted, ")) << name;
        ASSERT_TRUE(db.program.wait_for("(ez8db) ")) << name;
      }
      kill(db.program.pid(), signal);
      EXPECT_EQ(db.program.wait_exit(), 0) << name << "\n" << db.program.output();
      EXPECT_EQ(p.changed(), "") << name << "\n" << db.program.output();
      EXPECT_FALSE(d.board.dir.exists("COUNT.BRK")) << name;
    }
  }
}

// A killed debugger leaves its record; the next start puts every page back,
// each by its own number (pages 0A and 10 read as other pages in decimal).
TEST(DebuggerExit, AKillIsUndoneOnEveryPageByTheNextStart) {
  DebugBoard d({}, four_pages);
  ASSERT_TRUE(d.ready());
  Pages p(d);
  {
    Debugger db(d);
    ASSERT_TRUE(db.program.wait_for("(ez8db) "));
    ASSERT_TRUE(db.command("interrupt", "Interrupted, "));
    ASSERT_TRUE(db.plant_all());
    kill(db.program.pid(), SIGKILL);
    db.program.wait_exit();
  }
  ASSERT_TRUE(d.board.dir.exists("COUNT.BRK"));
  EXPECT_NE(p.changed(), "");
  std::string out = d.session("quit\n");
  for (const char* line : {"Put back page 08 (1000-11FF): 1 BRK byte left by a session that did not end.",
                           "Put back page 0A (1400-15FF): 1 BRK byte",
                           "Put back page 10 (2000-21FF): 1 BRK byte",
                           "Put back page 7F (FE00-FFFF): 1 BRK byte"}) {
    EXPECT_THAT(out, HasSubstr(line));
  }
  EXPECT_EQ(p.changed(), "") << out;
  EXPECT_FALSE(d.board.dir.exists("COUNT.BRK"));
  // Page 00, the board's start-up, is never touched.
  EXPECT_EQ(page_of(d.board.flash(), 0), page_of(p.loaded, 0));
}

// The line goes away with BRKs planted: the debugger says they stay, keeps
// the record, and ends; the next start on a board again puts them back.
TEST(DebuggerExit, ALostLineKeepsTheRecordForTheNextStart) {
  DebugBoard d({}, four_pages);
  ASSERT_TRUE(d.ready());
  Pages p(d);
  {
    Debugger db(d);
    ASSERT_TRUE(db.program.wait_for("(ez8db) "));
    ASSERT_TRUE(db.command("interrupt", "Interrupted, "));
    ASSERT_TRUE(db.plant_all());
    kill(d.board.program->pid(), SIGTERM);
    d.board.program->wait_exit();
    ASSERT_TRUE(db.command("quit", "COUNT.BRK keeps them: the next start of ez8db puts them back.")) << db.program.output();
    EXPECT_EQ(db.program.wait_exit(), 0);
  }
  EXPECT_TRUE(d.board.dir.exists("COUNT.BRK"));
  restart_board(d);
  ASSERT_TRUE(d.board.ready);
  std::string out = d.session("quit\n");
  EXPECT_THAT(out, HasSubstr("Put back page 7F (FE00-FFFF)"));
  EXPECT_EQ(p.changed(), "") << out;
  EXPECT_FALSE(d.board.dir.exists("COUNT.BRK"));
}

// The line hangs up in the middle of quit, after page 0A was erased and
// before its bytes were written back: the record still holds the page, and
// the next start on a board writes it back. (Byte 400 of this session
// falls there; the first check says so when the frames before it change.)
TEST(DebuggerExit, ALineLostInTheMiddleOfQuitIsRepairedByTheNextStart) {
  DebugBoard d({}, four_pages);
  ASSERT_TRUE(d.ready());
  Pages p(d);
  restart_board(d, {"hangup-after=400"});
  ASSERT_TRUE(d.board.ready);
  std::string out = d.session("interrupt\n" + plant_all + "quit\n");
  ASSERT_EQ(page_of(d.board.final_flash(), 0x0A), std::string(0x200, '\xFF'))
      << "the hang-up did not come between the erase and the writing of page 0A\n" << out;
  EXPECT_THAT(out, HasSubstr("(ez8db) quit\nThe breakpoints could not be taken out of flash: The COM port was closed"));
  EXPECT_THAT(out, HasSubstr("COUNT.BRK keeps them: the next start of ez8db puts them back."));
  EXPECT_TRUE(d.board.dir.exists("COUNT.BRK"));
  restart_board(d);
  ASSERT_TRUE(d.board.ready);
  out = d.session("quit\n");
  EXPECT_THAT(out, HasSubstr("Put back page 0A (1400-15FF)"));
  EXPECT_EQ(p.changed(), "") << out;
  EXPECT_FALSE(d.board.dir.exists("COUNT.BRK"));
}

}  // namespace
