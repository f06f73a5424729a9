#!/usr/bin/env bash
# The whole round without hardware: assemble an example with mavek; erase,
# write, read back and check it with tibel on the virtual board; press the
# board's reset button; then ask the running program for its block through
# sunap's menu (BOARD-->PC) on UART0's port and check the saved block.
#
#   scripts/demo.sh [BUILD_DIR] [EXAMPLE.ASM]
#
# BUILD_DIR defaults to build/ in the repository; the example to
# examples/ECHO.ASM (another example skips the sunap step). Exits non-zero
# when any step fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "demo: no build directory ${1:-$root/build}; build first (see README)" >&2; exit 1; }
port=3
uart_port=4

fail() { echo "demo: FAILED: $*" >&2; exit 1; }
say() { printf '\n=== %s\n\n' "$*"; }

program() {
  local p
  for p in "$build/$1" "$build/bin/$1" "$build"/*/"$1"; do
    [ -f "$p" ] && [ -x "$p" ] && { echo "$p"; return; }
  done
  fail "$1 is not built in $build"
}
mavek=$(program mavek)
tibel=$(program tibel)
sunap=$(program sunap)
vboard=$(program vboard)

example=${2:-$root/examples/ECHO.ASM}
[ -f "$example" ] || fail "no example .ASM file found in $root/examples"

work=$(mktemp -d "${TMPDIR:-/tmp}/ez8demo.XXXXXX")
board_pid=
cleanup() {
  if [ -n "$board_pid" ]; then
    kill "$board_pid" 2>/dev/null || true
    wait "$board_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# What the programs show, without screen-clearing escapes, CRs and the NULs
# that pad the chip's part name.
plain() { sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\000'; }

# 1. Assemble. mavek asks for the source name; the answer comes from a pipe.
name=$(basename "$example" | tr '[:lower:]' '[:upper:]')
base=${name%.*}
cp "$example" "$work/$name"
say "1. Assembling $name with mavek (the source name is answered from a pipe)"
(cd "$work" && printf '%s\n' "$name" | "$mavek") | plain | tee "$work/mavek.log"
grep -q 'Total error(s)=0' "$work/mavek.log" || fail "mavek reported errors in $name"
[ -s "$work/$base.OJ1" ] || fail "mavek wrote no $base.OJ1"
object=$(head -n 1 "$work/$base.OJ1" | tr -d '\r')
start=${object:0:4}
size=${object:4:4}
data=${object:8:$((2 * 16#$size))}
[ $((16#$start)) -ge $((16#1000)) ] || fail "$base.OJ1 starts at $start: tibel keeps pages 00-07 (0000-0FFF) closed; use ORG %1000 or above"
echo "The object file $base.OJ1 holds one segment: start $start, $((16#$size)) bytes:"
echo "  $object"

# 2. The virtual board: a simulated chip behind a pseudo-terminal, linked as COM3.
say "2. Starting the virtual board: its debugger on COM$port, its UART0 on COM$uart_port (pseudo-terminals; no hardware needed)"
"$vboard" --mode ocd --port "$port" --uart-port "$uart_port" --dir "$work" --image "$work/flash.bin" >"$work/vboard.log" 2>&1 &
board_pid=$!
for _ in $(seq 100); do
  grep -q "COM$uart_port" "$work/vboard.log" && break
  kill -0 "$board_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "COM$port" "$work/vboard.log" || fail "the virtual board did not start: $(cat "$work/vboard.log")"
cat "$work/vboard.log"

# 3. tibel with its answers on stdin: port, erase each page of the segment
# (e, page, the key y), write the object file (w, name), read it back
# (r, start, size), show the CRC (c) and quit (q).
first_page=$((16#$start / 512))
last_page=$(((16#$start + 16#$size - 1) / 512))
answers="$port\n"
typed="$port"
for ((page = first_page; page <= last_page; page++)); do
  answers+=$(printf 'e\\n%02X\\ny' "$page")
  typed+=$(printf ' | e %02X y' "$page")
done
answers+="w\n$base.OJ1\nr\n$start\n$size\nc\nq\n"
typed+=" | w $base.OJ1 | r $start $size | c | q"
say "3. tibel: connect, erase page(s) $(printf '%02X' $first_page)-$(printf '%02X' $last_page), write $base.OJ1, read it back, CRC, quit"
echo "The answers come from a pipe and show after their prompts; the key y of each"
echo "erase question is not shown, as on the console. In order: $typed"
(cd "$work" && printf '%b' "$answers" | timeout 120 "$tibel") | plain | tee "$work/tibel.log"

# 4. Check what the user saw against the object file.
say "4. Checking"
log="$work/tibel.log"
[ "$(grep -c 'Erased' "$log")" -eq $((last_page - first_page + 1)) ] || fail "a page was not erased"
echo "ok  every page of the segment was erased"
grep -q "^START=$start SIZE=$size\$" "$log" || fail "no START=$start SIZE=$size line"
echoed=$(grep -A1 "^START=$start SIZE=$size\$" "$log" | tail -n 1)
[ "$echoed" = "${data^^}" ] || fail "the echo line differs from the object bytes"
echo "ok  the echo line shows the $((16#$size)) bytes of the object file as they went over the wire"
dumped=$(grep -E '^[0-9A-F]{4}:' "$log" | cut -d: -f2 | tr -d ' \n')
[ "$dumped" = "${data^^}" ] || fail "the read-back dump differs from the object bytes"
echo "ok  the dump read back from flash equals the object bytes"
image=$(od -An -v -tx1 -j $((16#$start)) -N $((16#$size)) "$work/flash.bin" | tr -d ' \n')
[ "${image^^}" = "${data^^}" ] || fail "the board's flash image differs from the object bytes"
echo "ok  the board's flash holds them at $start"
grep -q '^CRC=[0-9A-F]\{4\}$' "$log" || fail "no CRC line"
echo "ok  $(grep '^CRC=' "$log") (CRC of the whole 64 KB flash)"
if [ "$base" != ECHO ]; then
  say "The chain works: mavek -> $base.OJ1 -> tibel -> flash. Try it by hand: see README."
  exit 0
fi

# 5. Reset: tibel leaves the CPU stopped (debug mode), as on a real board.
# SIGUSR1 is vboard's reset button (the key r in its own terminal).
say "5. Pressing the board's reset button (kill -USR1 $board_pid): $base runs"
kill -USR1 "$board_pid"

# 6. sunap on UART0's port: menu item 1 (BOARD-->PC) sends "0" and CR and
# saves what comes between the two "~" into BLOCK.TXT. Its answers come from
# a pipe; the quit (~3) follows once the block is saved, since the end of
# the input would end sunap.
say "6. sunap on COM$uart_port: ~ 1 BLOCK.TXT asks $base for its block and saves it"
# The reset lands on the board's next turn: until the program has set up its
# UART, bytes on the line are lost, as on a real board. So type @ (ECHO sends
# it back) until its echo shows, then ask for the block.
{
  printf '%s\n' "$uart_port"
  for _ in $(seq 300); do
    grep -q '@' "$work/sunap.raw" 2>/dev/null && break
    printf '@'
    sleep 0.1
  done
  printf '~1\nBLOCK.TXT\n'
  for _ in $(seq 300); do
    [ -s "$work/BLOCK.TXT" ] && break
    sleep 0.1
  done
  sleep 0.5
  printf '~3\n'
} | (cd "$work" && timeout --foreground 120 "$sunap") | tee "$work/sunap.raw" | plain | tee "$work/sunap.log"
[ -s "$work/BLOCK.TXT" ] || fail "sunap saved no block"
expected=$(printf 'ECHO.ASM data block\r\n0000 0102030405060708\r\n0008 090A0B0C0D0E0F10\r\n')
grep -q "ECHO.ASM data block" "$work/BLOCK.TXT" || fail "the saved block is not ECHO's: $(od -c "$work/BLOCK.TXT")"
[ "$(head -c ${#expected} "$work/BLOCK.TXT")" = "$expected" ] || fail "the saved block differs: $(od -c "$work/BLOCK.TXT")"
echo "ok  BLOCK.TXT holds the block $base sent:"
tr -d '\r' <"$work/BLOCK.TXT"
say "The round works: mavek -> $base.OJ1 -> tibel -> flash -> reset -> $base runs -> sunap. Try it by hand: see README."
