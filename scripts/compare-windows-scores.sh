#!/usr/bin/env bash
# Scores of kelvrane-cli.exe under Wine against the Linux kelvrane-cli on
# this machine, per kernel path the processor has, with the same thread
# count, the two run alternately so that a busy moment hits both alike.
# Each score is divided by the share of a processor its workers got (their
# mean), so that it reads as work per processor-second. Prints the median of
# each and the ratio Windows/Linux.
# Usage: compare-windows-scores.sh [ROUNDS [THREADS]]  (defaults 5 and 1)
# Needs build/release/cli/kelvrane-cli and build/windows/cli/kelvrane-cli.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
threads=${2:-1}
linux=build/release/cli/kelvrane-cli
windows=build/windows/cli/kelvrane-cli.exe
[[ -x "$linux" && -f "$windows" ]] || { echo "build both programs first" >&2; exit 2; }

export WINEDEBUG=-all
own_prefix=
server_pid=
if [[ -z "${WINEPREFIX:-}" ]]; then
  own_prefix=1
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kelvrane-wine.XXXXXX")
fi
cleanup() {
  if [[ -n "$server_pid" ]]; then wineserver -k 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [[ -n "$own_prefix" ]]; then rm -rf "$WINEPREFIX"; fi
}
trap cleanup EXIT
if [[ -n "$own_prefix" ]]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  wineserver -w
  wineserver -f -p &
  server_pid=$!
fi

score() {  # program kernel
  local program=$1 kernel=$2
  local runner=()
  [[ "$program" == *.exe ]] && runner=(wine)
  KELVRANE_KERNEL=$kernel "${runner[@]}" "$program" --json --threads "$threads" </dev/null 2>/dev/null |
    python3 -c 'import json, sys; d = json.load(sys.stdin); s = d["cpu_share"]; print(d["kernel"], d["score"] * len(s) / sum(s))'
}

median() { python3 -c 'import statistics, sys; print(statistics.median(float(x) for x in sys.argv[1:]))' "$@"; }

printf '%-9s %8s %8s %7s\n' path linux windows ratio
for kernel in portable avx2 avx512; do
  read -r used _ < <(score "$linux" "$kernel")
  [[ "$used" == "$kernel" ]] || continue  # this processor lacks the path
  linux_scores=()
  windows_scores=()
  for ((r = 0; r < rounds; ++r)); do
    read -r _ s < <(score "$linux" "$kernel"); linux_scores+=("$s")
    read -r _ s < <(score "$windows" "$kernel"); windows_scores+=("$s")
  done
  l=$(median "${linux_scores[@]}")
  w=$(median "${windows_scores[@]}")
  printf '%-9s %8.0f %8.0f %7.3f\n' "$kernel" "$l" "$w" "$(python3 -c "print($w / $l)")"
done
