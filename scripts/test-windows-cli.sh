#!/usr/bin/env bash
# Cross-builds kelvrane-cli.exe and the non-window tests (build/windows) and
# runs the tests under Wine in a fresh prefix of their own, then checks the
# program's OS name under each Windows version Wine can pretend to be
# (scripts/check-windows-os-names.sh). Prints the leg's time at the end.
# Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

export WINEDEBUG=-all
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kelvrane-wine.XXXXXX")
boot_pid=
server_pid=
cleanup() {
  if [[ -n "$boot_pid" ]]; then kill "$boot_pid" 2>/dev/null || true; wait "$boot_pid" 2>/dev/null || true; fi
  if [[ -n "$server_pid" ]]; then wineserver -k 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# The prefix is made while the tree compiles (about 20 s).
(
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  wineserver -w
) &
boot_pid=$!

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
cmake --preset windows >/dev/null
cmake --build --preset windows

wait "$boot_pid"
boot_pid=
# A persistent server: else every test waits seconds for Wine's helpers.
wineserver -f -p &
server_pid=$!
# Wine's own services start with the first program and keep its output
# streams: started here, they hold no pipe of ctest's open.
wine cmd /c exit >/dev/null 2>&1 </dev/null
ctest --preset windows "$@"
scripts/check-windows-os-names.sh build/windows/cli/kelvrane-cli.exe
echo "windows cli leg: $(( $(date +%s) - start )) s"
