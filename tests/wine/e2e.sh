#!/usr/bin/env bash
# End-to-end checks of the Windows programs under Wine, driven from Linux:
#   e2e.sh CHECK WINDOWS_BUILD LINUX_BUILD SOURCE_DIR
# mavek:     mavek.exe and the Linux mavek give the same listing and object
#            files for the examples and the golden sources, and the same
#            console text: Windows writes code page 932 with CR LF, Linux into
#            a pipe writes the locale's characters (UTF-8 here) with LF.
# tibel:     tibel.exe erases, writes, reads back and checks the CRC on the
#            Linux virtual board through the Wine port COM7, a link to its
#            pty; the board's flash image holds the object bytes; a board
#            that hangs up mid-read is seen.
# tibel_tcp: the same against vboard --tcp on port 17, which Wine has no COM
#            port for: tibel.exe finds the board on loopback TCP; a port
#            another client holds is "in use", a port without a board "no such
#            port".
# sunap:     sunap.exe echoes through the virtual board in board mode (COM8)
#            and saves the block it sends.
# sunap_tcp: the same against vboard --tcp on port 18.
# ez8db:     ez8db.exe loads COUNT.ASM's program into the board (COM9), stops
#            at a breakpoint, steps, and leaves the flash as the object file
#            has it.
# ez8db_tcp: the same against vboard --tcp on port 19.
# tibel_exe, sunap_exe, ez8db_exe: the Windows programs against vboard.exe
#            under Wine, nothing from Linux: tibel.exe's round on port 27;
#            sunap.exe talks to ECHO, loaded by vboard.exe, on UART0's port
#            28; ez8db.exe's round on port 29; a second board on a served
#            port is refused.
# run_exe:   vboard.exe runs UPPER headless (--uart-stdio, --until-halt) to
#            UPPER.OUT byte for byte; a run that fails gives its status;
#            --dir is refused.
# console_exe: vboard.exe on a console (Wine makes one on the terminal
#            `script` gives it): the status line, the keys v and s, and
#            Ctrl+C ending the board with status 0 and its image kept.
# zip:       the zip (made by the package target) unpacked into an empty
#            folder and used in a new Wine prefix: the README's cmd.exe lines
#            of a run, then tibel.exe's round through vboard.exe, both with
#            the zip's programs only.
# Exit status 77 (skipped) when Wine or the Linux programs are missing.
set -euo pipefail

check=$1
win_build=$(cd "$2" && pwd)
linux_build=$3
source_dir=$(cd "$4" && pwd)
wine_run=$source_dir/cmake/wine-run.sh
export WINEPREFIX=$win_build/wine-prefix

# CI sets EZ8_REQUIRE_E2E: there a missing piece is a failure, not a skip.
skip() {
  [[ -z ${EZ8_REQUIRE_E2E-} ]] || fail "$*"
  echo "skipped: $*"
  exit 77
}
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v wine64 >/dev/null || [[ -x /usr/lib/wine/wine64 ]] || skip "wine64 is not installed"
for program in assembler/mavek vboard/vboard; do
  [[ -x $linux_build/$program ]] ||
    skip "no Linux $(basename "$program") in $linux_build (build it: cmake --build $linux_build --target mavek vboard)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ez8wine.XXXXXX")
board_pid=
cleanup() {
  stop_board
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a Windows program in a directory with the given answers on its stdin.
run_windows() {
  local dir=$1 program=$2 answers=$3
  (cd "$dir" && printf '%b' "$answers" | timeout 120 "$wine_run" "$win_build/$program")
}

stop_board() {
  [[ -n $board_pid ]] || return 0
  kill "$board_pid" 2>/dev/null || true
  wait "$board_pid" 2>/dev/null || true
  board_pid=
}

# Starts the virtual board and links Wine's COMn to its pseudo-terminal.
start_com_board() {
  local port=$1
  shift
  "$linux_build/vboard/vboard" --port "$port" --dir "$work" "$@" >"$work/vboard.log" 2>&1 &
  board_pid=$!
  for _ in $(seq 200); do
    [[ -L $work/COM$port ]] && break
    kill -0 "$board_pid" 2>/dev/null || fail "the virtual board did not start: $(cat "$work/vboard.log")"
    sleep 0.05
  done
  [[ -L $work/COM$port ]] || fail "the virtual board made no COM$port"
  "$wine_run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix on first use
  ln -sfn "$(readlink "$work/COM$port")" "$WINEPREFIX/dosdevices/com$port"
}

# Starts the virtual board on loopback TCP (--tcp), with no COM link at all:
# Wine has no COMn, so the program connects to 127.0.0.1, port BASE+n. BASE
# (EZ8_TCP_BASE, exported for both) is picked at random until the board gets
# its address: tests run side by side.
start_tcp_board() {
  local port=$1 status
  shift
  "$wine_run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix on first use
  rm -f "$WINEPREFIX/dosdevices/com$port"
  for _ in $(seq 20); do
    export EZ8_TCP_BASE=$((20000 + RANDOM % 10000))
    "$linux_build/vboard/vboard" --port "$port" --tcp "$@" >"$work/vboard.log" 2>&1 &
    board_pid=$!
    for _ in $(seq 200); do
      grep -q "COM$port -> 127.0.0.1:" "$work/vboard.log" && return 0
      kill -0 "$board_pid" 2>/dev/null || break
      sleep 0.05
    done
    status=0
    wait "$board_pid" || status=$?
    board_pid=
    [[ $status == 2 ]] || fail "the virtual board did not start on TCP: $(cat "$work/vboard.log")"
  done
  fail "no free TCP base for the virtual board"
}

# Starts vboard.exe under Wine, like start_tcp_board (a board refused its
# port gives status 2, and another base is tried).
start_exe_board() {
  local port=$1 status
  shift
  "$wine_run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix on first use
  for _ in $(seq 20); do
    export EZ8_TCP_BASE=$((20000 + RANDOM % 10000))
    (cd "$work" && exec "$wine_run" "$win_build/vboard/vboard.exe" --port "$port" "$@") >"$work/vboard.log" 2>&1 </dev/null &
    board_pid=$!
    for _ in $(seq 400); do
      grep -q "COM$port -> 127.0.0.1:" "$work/vboard.log" && return 0
      kill -0 "$board_pid" 2>/dev/null || break
      sleep 0.05
    done
    status=0
    wait "$board_pid" || status=$?
    board_pid=
    [[ $status == 2 ]] || fail "vboard.exe did not start on TCP: $(cat "$work/vboard.log")"
  done
  fail "no free TCP base for vboard.exe"
}

check_mavek() {
  local mavek=$linux_build/assembler/mavek sources=() source name runs=0
  sources=("$source_dir"/examples/*.ASM "$source_dir"/tests/assembler/golden/*.ASM)
  for source in "${sources[@]}"; do
    name=$(basename "$source")
    for answer in "$name" "$name/D"; do
      rm -rf "$work/linux" "$work/windows"
      mkdir "$work/linux" "$work/windows"
      cp "$source" "$work/linux/" && cp "$source" "$work/windows/"
      (cd "$work/linux" && printf '%s\n' "$answer" | LC_ALL=C.UTF-8 "$mavek") >"$work/linux.out"
      run_windows "$work/windows" assembler/mavek.exe "$answer\n" |
        iconv -f CP932 -t UTF-8 | sed 's/\r$//' >"$work/windows.out"
      cmp -s "$work/linux.out" "$work/windows.out" || fail "$answer: the console output differs"
      for file in "$work"/linux/*; do
        cmp -s "$file" "$work/windows/$(basename "$file")" || fail "$answer: $(basename "$file") differs"
      done
      [[ $(ls "$work/linux" | wc -l) == $(ls "$work/windows" | wc -l) ]] || fail "$answer: other files written"
      runs=$((runs + 1))
    done
  done
  echo "ok  mavek.exe assembled $runs runs to the same console output, listings and object files"
}

# tibel_round START_BOARD PORT: the writer's round on a board started by
# start_com_board or start_tcp_board.
tibel_round() {
  local start_board=$1 port=$2 object start size data log
  cp "$source_dir/examples/BLINK.ASM" "$work/"
  run_windows "$work" assembler/mavek.exe 'BLINK.ASM\n' >/dev/null
  object=$(head -n 1 "$work/BLINK.OJ1" | tr -d '\r')
  start=${object:0:4} size=${object:4:4} data=${object:8:$((2 * 16#$size))}
  "$start_board" "$port" --mode ocd --image "$work/flash.bin"
  log=$work/tibel.log
  run_windows "$work" writer/tibel.exe \
    "$port\ne\n$(printf %02X $((16#$start / 512)))\nyw\nBLINK.OJ1\nr\n$start\n$size\nc\nq\n" | tr -d '\r\000' >"$log"
  grep -aq '^Connected to ' "$log" || fail "tibel.exe did not connect: $(cat "$log")"
  grep -aq 'Erased' "$log" || fail "the page was not erased: $(cat "$log")"
  grep -aqx "START=$start SIZE=$size" "$log" || fail "no START=$start SIZE=$size line: $(cat "$log")"
  [[ $(grep -aE '^[0-9A-F]{4}:' "$log" | cut -d: -f2 | tr -d ' \n') == "$data" ]] || fail "the read-back dump differs"
  grep -aq '^CRC=[0-9A-F]\{4\}$' "$log" || fail "no CRC line"
  local image
  image=$(od -An -v -tx1 -j $((16#$start)) -N $((16#$size)) "$work/flash.bin" | tr -d ' \n')
  [[ ${image^^} == "$data" ]] || fail "the board's flash image differs from the object bytes"
  echo "ok  tibel.exe erased, wrote $((16#$size)) bytes at $start, read them back and took the CRC"

  # A line hung up in the middle of a read ends the program with its message.
  stop_board
  "$start_board" "$port" --mode ocd --fault hangup-after=30
  run_windows "$work" writer/tibel.exe "$port\nr\n1000\n0100\nc\nq\n" | tr -d '\r\000' >"$log"
  grep -aq 'closed or unplugged' "$log" || fail "a hung-up line was not seen: $(cat "$log")"
  echo "ok  tibel.exe saw the line hung up"
  stop_board
}

check_tibel() { tibel_round start_com_board 7; }

check_tibel_tcp() {
  local log=$work/tibel.log place
  tibel_round start_tcp_board 17
  [[ ! -e $WINEPREFIX/dosdevices/com17 ]] || fail "Wine has a COM17: the check would not use TCP"

  # The board serves one client: while another holds the port, tibel.exe is
  # turned away and says the port is in use.
  start_tcp_board 17 --mode ocd
  place=127.0.0.1:$((EZ8_TCP_BASE + 17))
  exec 3<>"/dev/tcp/127.0.0.1/$((EZ8_TCP_BASE + 17))"
  run_windows "$work" writer/tibel.exe '17\n' | tr -d '\r\000' >"$log"
  exec 3<&-
  grep -aqF "COM17 (\\\\.\\COM17, then $place) is in use by another program." "$log" ||
    fail "a held port was not in use: $(cat "$log")"
  echo "ok  tibel.exe was turned away from a port another client holds"

  stop_board
  run_windows "$work" writer/tibel.exe '17\n' | tr -d '\r\000' >"$log"
  grep -aqF "COM17 (\\\\.\\COM17, then $place): no such port." "$log" ||
    fail "no board was not said: $(cat "$log")"
  echo "ok  tibel.exe named both places when no board serves the port"
}

# Waits until the file holds the text (or has something, for ""); false
# after 30 s.
wait_for_file() {
  local file=$1 text=$2
  for _ in $(seq 300); do
    if [[ -z $text ]]; then [[ -s $file ]] && return 0; else grep -aqF "$text" "$file" 2>/dev/null && return 0; fi
    sleep 0.1
  done
  return 1
}

# sunap_round START_BOARD PORT: what is typed comes back as the board's
# echo; the menu's capture saves the block the board sends after "0" CR.
sunap_round() {
  local start_board=$1 port=$2 raw=$work/sunap.raw
  printf 'BLOCK LINE 1\r\nLINE 2\r\n' >"$work/block.txt"
  "$start_board" "$port" --mode board --block "$work/block.txt"
  # Each step's keys go once the screen shows the last one done: keys typed
  # ahead would open the menu before the echo is shown. Until the quit,
  # stdin stays open, since its end would end the program.
  : >"$raw"
  {
    printf '%s\nECHO ME' "$port"
    wait_for_file "$raw" 'ECHO ME'
    printf '~1\nOUT.TXT\n'
    wait_for_file "$work/OUT.TXT" ''
    printf '~3\n'
  } | (cd "$work" && timeout 120 "$wine_run" "$win_build/terminal/sunap.exe") >"$raw"
  tr -d '\r' <"$raw" >"$work/sunap.log"
  printf 'BLOCK LINE 1\r\nLINE 2\r\n\r\n' >"$work/expected.txt"
  cmp -s "$work/expected.txt" "$work/OUT.TXT" || fail "the saved block differs: $(od -c "$work/OUT.TXT" 2>&1)"
  grep -aq 'BLOCK LINE 1' "$work/sunap.log" || fail "the capture was not shown: $(cat "$work/sunap.log")"
  grep -aq 'ECHO ME' "$work/sunap.log" || fail "the board's echo was not shown: $(cat "$work/sunap.log")"
  echo "ok  sunap.exe showed the board's echo and saved its block"
  stop_board
}

check_sunap() { sunap_round start_com_board 8; }
check_sunap_tcp() { sunap_round start_tcp_board 18; }

# ez8db_round START_BOARD PORT
ez8db_round() {
  local start_board=$1 port=$2 log=$work/ez8db.log object image
  cp "$source_dir/examples/COUNT.ASM" "$work/"
  run_windows "$work" assembler/mavek.exe 'COUNT.ASM\n' >/dev/null
  "$start_board" "$port" --mode ocd --image "$work/flash.bin"
  (cd "$work" && printf 'load\nbreak :SHOW\ncontinue\nprint R3\nnext\nnext\nquit\n' |
    timeout 120 "$wine_run" "$win_build/debugger/ez8db.exe" --port "$port" COUNT.LST) | tr -d '\r' >"$log"
  grep -aq 'Breakpoint 1, %101A <:SHOW+0> COUNT.ASM:25' "$log" || fail "ez8db.exe did not stop at :SHOW: $(cat "$log")"
  grep -aq '^R3 = %00 (0)$' "$log" || fail "no R3 line: $(cat "$log")"
  grep -aq '^%1020 <:SHOW+6> COUNT.ASM:27' "$log" || fail "next did not run the CALL to its return: $(cat "$log")"
  grep -aq '^The program runs on.$' "$log" || fail "quit did not let the program run: $(cat "$log")"
  object=$(head -n 1 "$work/COUNT.OJ1" | tr -d '\r')
  image=$(od -An -v -tx1 -j $((16#${object:0:4})) -N $((16#${object:4:4})) "$work/flash.bin" | tr -d ' \n')
  [[ ${image^^} == "${object:8}" ]] || fail "the flash holds other bytes than COUNT.OJ1 after quit"
  echo "ok  ez8db.exe loaded COUNT, stopped at :SHOW, stepped over a CALL and left no BRK in flash"
  stop_board
}

check_ez8db() { ez8db_round start_com_board 9; }
check_ez8db_tcp() { ez8db_round start_tcp_board 19; }

check_tibel_exe() {
  local log=$work/second.log status=0
  tibel_round start_exe_board 27
  # One board per port: a second vboard.exe on the served port is refused.
  start_exe_board 27 --mode ocd
  "$wine_run" "$win_build/vboard/vboard.exe" --mode ocd --port 27 </dev/null >"$log" 2>&1 || status=$?
  [[ $status == 2 ]] || fail "a second board on COM27 gave status $status: $(cat "$log")"
  grep -aq "COM27 (127.0.0.1:$((EZ8_TCP_BASE + 27))) is served by another board" "$log" ||
    fail "the second board did not say why: $(cat "$log")"
  echo "ok  a second vboard.exe on a served port was refused with its reason"
  stop_board
}

# sunap.exe on UART0's port of vboard.exe, which runs ECHO: the echo of
# what is typed, and ECHO's block saved from the menu.
check_sunap_exe() {
  local raw=$work/sunap.raw
  cp "$source_dir/examples/ECHO.ASM" "$work/"
  run_windows "$work" assembler/mavek.exe 'ECHO.ASM\n' >/dev/null
  start_exe_board 26 --mode ocd --uart-port 28 --load ECHO
  : >"$raw"
  {
    printf '28\nECHO ME'
    wait_for_file "$raw" 'ECHO ME'
    printf '~1\nBLOCK.TXT\n'
    wait_for_file "$work/BLOCK.TXT" 'ECHO.ASM data block'
    printf '~3\n'
  } | (cd "$work" && timeout 120 "$wine_run" "$win_build/terminal/sunap.exe") >"$raw"
  grep -aq 'ECHO ME' "$raw" || fail "ECHO's echo was not shown: $(tr -d '\r' <"$raw")"
  printf 'ECHO.ASM data block\r\n0000 0102030405060708\r\n' >"$work/expected.txt"
  [[ $(head -c "$(wc -c <"$work/expected.txt")" "$work/BLOCK.TXT") == "$(cat "$work/expected.txt")" ]] ||
    fail "the saved block is not ECHO's: $(od -c "$work/BLOCK.TXT")"
  echo "ok  sunap.exe talked to ECHO on vboard.exe's UART0 and saved its block"
  stop_board
}

check_ez8db_exe() { ez8db_round start_exe_board 29; }

# A headless run: UPPER's output byte for byte; a run whose text never
# comes ends with status 1 and says why, as does one that runs out of time.
check_run_exe() {
  local status=0
  cp "$source_dir"/examples/UPPER.* "$source_dir/examples/BLINK.ASM" "$work/"
  run_windows "$work" assembler/mavek.exe 'UPPER.ASM\n' >/dev/null
  run_windows "$work" assembler/mavek.exe 'BLINK.ASM\n' >/dev/null
  (cd "$work" && "$wine_run" "$win_build/vboard/vboard.exe" --load UPPER --uart-stdio --until-halt <UPPER.IN >upper.txt) ||
    fail "the run of UPPER failed: status $?"
  cmp "$work/UPPER.OUT" "$work/upper.txt" || fail "UPPER's output differs: $(od -c "$work/upper.txt" | head)"
  echo "ok  vboard.exe ran UPPER to UPPER.OUT byte for byte"
  (cd "$work" && "$wine_run" "$win_build/vboard/vboard.exe" --load UPPER --uart-stdio --until NEVER \
    <UPPER.IN >/dev/null 2>run.err) || status=$?
  [[ $status == 1 ]] || fail "a run whose text never came gave status $status: $(cat "$work/run.err")"
  grep -aq 'the text of --until never came' "$work/run.err" || fail "no reason: $(cat "$work/run.err")"
  status=0
  (cd "$work" && "$wine_run" "$win_build/vboard/vboard.exe" --load BLINK --until-halt --timeout 1 \
    </dev/null >/dev/null 2>run.err) || status=$?
  [[ $status == 1 ]] || fail "a run out of time gave status $status: $(cat "$work/run.err")"
  grep -aq -- '--timeout 1 ran out' "$work/run.err" || fail "no reason: $(cat "$work/run.err")"
  echo "ok  failing runs (the text never came, out of time) gave status 1 with their reasons"
  # No ptys on Windows: --dir is refused with its reason (status 2).
  status=0
  "$wine_run" "$win_build/vboard/vboard.exe" --mode ocd --port 3 --dir x </dev/null 2>"$work/run.err" || status=$?
  [[ $status == 2 ]] && grep -aq -- '--dir makes links to ptys, which Windows does not have' "$work/run.err" ||
    fail "--dir was not refused: status $status, $(cat "$work/run.err")"
  echo "ok  vboard.exe refused --dir with its reason"
}

check_console_exe() {
  local screen=$work/screen.log status=$work/status
  cp "$source_dir/examples/COUNT.ASM" "$work/"
  run_windows "$work" assembler/mavek.exe 'COUNT.ASM\n' >/dev/null
  export EZ8_TCP_BASE=$((20000 + RANDOM % 10000))
  : >"$screen"
  # script's shell execs the program: Ctrl+C is a SIGINT to the terminal's
  # foreground group, and a shell left waiting there (dash) would end with
  # it before saying how the program ended. script -e gives its status.
  {
    wait_for_file "$screen" 'running  PC=' || exit
    printf v
    wait_for_file "$screen" 'R0-R15' || exit
    printf s
    wait_for_file "$screen" 'debug mode  PC=' || exit
    printf '\003'
    wait_for_file "$status" ""
  } | (cd "$work" && timeout 120 script -qfec "exec $wine_run $win_build/vboard/vboard.exe --mode ocd --port 25 \
       --load COUNT --image flash.bin" /dev/null >"$screen" 2>&1; echo "$?" >"$status")
  # Wine draws the console with escape sequences, some spaces as cursor moves.
  tr -d '\r' <"$screen" | sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g' >"$work/screen.txt"
  tr -d ' ' <"$work/screen.txt" | grep -aq 'keys:rreset,sstop/run,vregisters' || fail "no keys line: $(cat "$work/screen.txt")"
  grep -aq 'PC=.* RP=.* SP=' "$work/screen.txt" || fail "v showed no registers: $(cat "$work/screen.txt")"
  grep -aq 'debug mode  PC=' "$work/screen.txt" || fail "s did not stop the CPU: $(cat "$work/screen.txt")"
  [[ $(cat "$status") == 0 ]] ||
    fail "Ctrl+C did not end the board with status 0 (status $(cat "$status")): $(cat "$work/screen.txt")"
  [[ $(stat -c %s "$work/flash.bin") == 65536 ]] || fail "the image was not kept"
  echo "ok  vboard.exe's console showed its status line, took v and s, and Ctrl+C ended it (status 0)"
}

# The README's indented lines after the line that ends with text.
readme_block() {
  awk -v text="$2" 'found && /^    / { sub(/^    /, ""); print; seen = 1; next }
                    found && seen { exit }
                    index($0, text) && substr($0, length($0) - length(text) + 1) == text { found = 1 }' "$1"
}

check_zip() {
  local zips=("$win_build"/ez8tools-*-windows-x64.zip) zip=$work/zip program
  [[ -f ${zips[0]} ]] || fail "no zip in $win_build: build the package target first"
  mkdir "$zip"
  (cd "$zip" && unzip -q "${zips[0]}")
  for program in mavek tibel sunap ez8db vboard; do
    [[ -f $zip/$program.exe ]] || fail "the zip has no $program.exe"
  done
  # A new prefix: nothing of the build's, as on a machine that only has the zip.
  export WINEPREFIX=$work/prefix
  cp -r "$zip/examples" "$work/ex"
  {
    printf '@echo off\r\nset PATH=%%CD%%\\..\\zip;%%PATH%%\r\n'
    readme_block "$zip/README.md" 'From cmd.exe, in the folder with the examples:' | sed 's/$/\r/'
  } >"$work/ex/readme.bat"
  grep -q '^vboard --load UPPER' "$work/ex/readme.bat" || fail "the zip's README has no cmd.exe run: $(cat "$work/ex/readme.bat")"
  (cd "$work/ex" && timeout 300 "$wine_run" cmd /c readme.bat) | tr -d '\r' >"$work/readme.log"
  grep -q 'Total error(s)=0' "$work/readme.log" || fail "mavek.exe did not assemble UPPER: $(cat "$work/readme.log")"
  grep -qx '0' "$work/readme.log" || fail "the run's status was not 0: $(cat "$work/readme.log")"
  cmp "$work/ex/UPPER.OUT" "$work/ex/upper.txt" || fail "the README's run did not give UPPER.OUT"
  echo "ok  the zip's README cmd.exe lines ran UPPER to UPPER.OUT in a new Wine prefix"
  # tibel_round finds the programs where the build has them.
  win_build=$work/layout
  mkdir -p "$win_build"/{assembler,writer,vboard}
  ln -s "$zip/mavek.exe" "$win_build/assembler/mavek.exe"
  ln -s "$zip/tibel.exe" "$win_build/writer/tibel.exe"
  ln -s "$zip/vboard.exe" "$win_build/vboard/vboard.exe"
  tibel_round start_exe_board 27
}

case $check in
  mavek | tibel | tibel_tcp | sunap | sunap_tcp | ez8db | ez8db_tcp) "check_$check" ;;
  tibel_exe | sunap_exe | ez8db_exe | run_exe | console_exe | zip) "check_$check" ;;
  *) fail "unknown check $check" ;;
esac
