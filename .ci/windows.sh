#!/usr/bin/env bash
# CI for the Windows programs: cross-builds the windows preset with
# mingw-w64, runs its tests under Wine (the unit tests, and the end-to-end
# checks of the .exe programs against the Linux virtual board and against
# vboard.exe), makes the zip and tries it in a new Wine prefix. Needs g++-mingw-w64-x86-64 and wine64. Fails when any step fails;
# prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
finish() {
  local status=$? took=$((SECONDS - started))
  printf 'windows: %s in %dm%02ds\n' "$([[ $status == 0 ]] && echo passed || echo FAILED)" $((took / 60)) $((took % 60))
}
trap finish EXIT

# Wine quietly, with nothing that waits for a display or an installer.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "windows: install g++-mingw-w64-x86-64" >&2; exit 1; }
command -v wine64 >/dev/null || [[ -x /usr/lib/wine/wine64 ]] || { echo "windows: install wine64" >&2; exit 1; }

# The Linux programs the end-to-end checks run against: those of the default
# build (nothing to do when the Linux tests have just been built).
cmake --preset default >/dev/null
cmake --build --preset default --target mavek vboard

export EZ8_REQUIRE_E2E=1
cmake --preset windows -DEZ8_LINUX_BUILD="$PWD/build"
cmake --build --preset windows
ctest --preset windows --no-tests=error
cmake --build --preset windows --target package
bash tests/wine/e2e.sh zip build-windows build .
