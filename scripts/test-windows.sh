#!/usr/bin/env bash
# Cross-builds the Windows program's tests (build/windows) and runs them under
# Wine in a fresh prefix of their own, headless (Wine's null graphics
# driver), with IPAPGothic standing in for the windows' Japanese font.
# Prints the leg's time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-prefix.sh
start=$(date +%s)

export WINEDEBUG=-all
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kelvrane-wine.XXXXXX")
boot_pid=
server_started=
cleanup() {
  if [[ -n "$boot_pid" ]]; then kill "$boot_pid" 2>/dev/null || true; wait "$boot_pid" 2>/dev/null || true; fi
  if [[ -n "$server_started" ]]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# The prefix is made while the tree compiles.
make_wine_prefix null &
boot_pid=$!

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
cmake --preset windows >/dev/null
cmake --build --preset windows

wait "$boot_pid"
boot_pid=
# A persistent server: else every test waits seconds for Wine's helpers.
server_started=1
wineserver -p
# Wine's own services start with the first program and keep its output
# streams: started here, they hold no pipe of ctest's open.
wine cmd /c exit >/dev/null 2>&1 </dev/null
ctest --preset windows "$@"
echo "windows leg: $(( $(date +%s) - start )) s"
