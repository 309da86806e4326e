#!/usr/bin/env bash
# Runs kelvrane-cli.exe under each Windows version Wine can pretend to be and
# checks the OS name its --json output reports. Needs a Wine prefix
# (WINEPREFIX) that the caller made and a running wineserver; the prefix's
# version setting is removed again at the end.
#
# The version is set for the whole prefix (winecfg -v): Wine 8's setting for
# one program (HKCU\Software\Wine\AppDefaults\kelvrane-cli.exe) reports the
# product types of win7 and win2008r2 swapped, server for win7 and
# workstation for win2008r2, while the prefix-wide setting reports them right.
# Usage: check-windows-os-names.sh path/to/kelvrane-cli.exe
set -euo pipefail
exe=${1:?usage: $0 path/to/kelvrane-cli.exe}
: "${WINEPREFIX:?make a Wine prefix first and export WINEPREFIX}"
export WINEDEBUG=-all

# What Wine reports per version (service pack, workstation or server,
# product code 28 or 7, x64) named by the program's rules.
expected=(
  "winxp64|Windows XP Professional x64 Edition Service Pack 2"
  "win2003|Windows Server 2003, Standard x64 Edition Service Pack 2"
  "vista|Windows Vista Ultimate Edition 64-bit Service Pack 2"
  "win2008|Windows Server 2008 Standard Edition 64-bit Service Pack 2"
  "win7|Windows 7 Ultimate Edition 64-bit Service Pack 1"
  "win2008r2|Windows Server 2008 R2 Standard Edition 64-bit Service Pack 1"
  "win8|Windows 8 Ultimate Edition 64-bit"
  "win81|Windows 8.1 Ultimate Edition 64-bit"
  "win10|Windows 10 Ultimate Edition 64-bit"
)
# The OS name from one run's --json output; else what the run printed, or
# when it printed nothing, its exit status and error stream.
errors=$(mktemp "${TMPDIR:-/tmp}/kelvrane-os-names.XXXXXX")
trap 'rm -f "$errors"; wine reg delete "HKCU\Software\Wine" /v Version /f >/dev/null 2>&1 || true' EXIT
os_name() {
  local output status=0
  output=$(wine "$exe" --json --threads 1 </dev/null 2>"$errors") || status=$?
  if [[ -z "$output" ]]; then
    echo "(no output; exit status $status; error stream: $(tr '\n' ' ' <"$errors" | cut -c1-400))"
  elif ! python3 -c 'import json, sys; print(json.loads(sys.argv[1])["os_name"])' "$output" 2>/dev/null; then
    echo "(not the expected JSON, exit status $status: $(tr '\n' ' ' <<<"$output" | cut -c1-400))"
  fi
}

failed=0
for pair in "${expected[@]}"; do
  version=${pair%%|*}
  want=${pair#*|}
  wine winecfg -v "$version" >/dev/null 2>&1
  got=$(os_name)
  if [[ "$got" == "(no output"* ]]; then
    # A run that printed nothing at all did not get as far as asking the
    # system its version (under load Wine sometimes fails to start a
    # program): one more run, which must then give the right name.
    echo "note  $version: $got; running it once more"
    got=$(os_name)
  fi
  if [[ "$got" == "$want" ]]; then
    echo "ok    $version: $got"
  else
    echo "FAIL  $version: got \"$got\", want \"$want\""
    failed=1
  fi
done
exit $failed
