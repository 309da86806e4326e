#!/usr/bin/env bash
# Cross-builds the Windows programs (kelvrane.exe, kelvrane-cli.exe) and their
# tests (build/windows) and runs the tests under Wine in a fresh prefix of
# their own, headless (Wine's null graphics driver), with IPAPGothic standing
# in for the windows' Japanese font. Then checks the command-line program's
# OS name under each Windows version Wine can pretend to be
# (scripts/check-windows-os-names.sh), and that --send hands the encoded URL,
# a Japanese handle name included, to the shell (Wine passes it on to
# xdg-open, which a stand-in records). Prints the leg's time at the end.
# Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-prefix.sh
start=$(date +%s)

export WINEDEBUG=-all
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kelvrane-wine.XXXXXX")
boot_pid=
server_pid=
opener_dir=
cleanup() {
  if [[ -n "$boot_pid" ]]; then kill "$boot_pid" 2>/dev/null || true; wait "$boot_pid" 2>/dev/null || true; fi
  if [[ -n "$server_pid" ]]; then wineserver -k 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX"
  if [[ -n "$opener_dir" ]]; then rm -rf "$opener_dir"; fi
}
trap cleanup EXIT

# The prefix is made while the tree compiles (about 20 s).
make_wine_prefix null &
boot_pid=$!

cmake --preset windows -DKELVRANE_WERROR=ON >/dev/null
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

opener_dir=$(mktemp -d "${TMPDIR:-/tmp}/kelvrane-opener.XXXXXX")
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened"\n' "$opener_dir" >"$opener_dir/xdg-open"
chmod +x "$opener_dir/xdg-open"
PATH=$opener_dir:$PATH wine build/windows/cli/kelvrane-cli.exe --send --threads 1 --handle 日本 >/dev/null 2>&1 </dev/null
# The shell hands the URL on from a process of its own: wait for it, 10 s at most.
for ((i = 0; i < 50; ++i)); do [[ -s "$opener_dir/opened" ]] && break; sleep 0.2; done
if grep -q '^http://[^ ]*/fftsend2\.cgi?ACTION=regist&HANDLE=%E6%97%A5%E6%9C%AC&' "$opener_dir/opened" 2>/dev/null; then
  echo "ok    --send handed the URL to the shell"
else
  echo "FAIL  --send: the shell got \"$(cat "$opener_dir/opened" 2>/dev/null)\""
  exit 1
fi
# The zip: both programs carry version information; a build that sends to
# this computer is packed only when that is asked for.
for exe in build/windows/cli/kelvrane-cli.exe build/windows/app/kelvrane.exe; do
  python3 -c 'import sys; sys.exit("VS_VERSION_INFO".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$exe" ||
    { echo "FAIL  $exe has no version information"; exit 1; }
done
if scripts/package-windows.sh >/dev/null 2>&1; then
  echo "FAIL  package-windows packed a build whose results go to localhost"
  exit 1
fi
scripts/package-windows.sh --allow-local-result-host >/dev/null
echo "ok    version information in both programs; a local result host needs --allow-local-result-host"
echo "windows leg: $(( $(date +%s) - start )) s"
