#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and without a display: a
# private prefix (created on first use), no Mono or Gecko prompts, and a Wine
# server that stays up between the many short test runs.
#   wine-run.sh [--prefix DIR] program.exe [argument...]
# Without --prefix: $WINEPREFIX, else a prefix of the user's under /tmp.
set -euo pipefail
if [[ ${1-} == --prefix ]]; then
  export WINEPREFIX=$2
  shift 2
fi
: "${WINEPREFIX:=${TMPDIR:-/tmp}/ez8-wine-$(id -u)}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Tests start in parallel: one of them makes the prefix, the others wait.
  (
    flock 9
    [[ -f $WINEPREFIX/system.reg ]] || "$wine" wineboot -i >/dev/null 2>&1 || true
  ) 9>"$WINEPREFIX.lock"
fi
"$server" -p 60 </dev/null >/dev/null 2>&1 || true
# Wine's own background processes start with the first program and inherit
# its output; started here, they do not hold the caller's pipe (CTest and
# test discovery wait until every writer of it has gone).
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"
