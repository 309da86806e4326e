#!/usr/bin/env bash
# Packs the Windows programs of build/windows (cross-built with
# `cmake --build --preset windows`) into build/windows/kelvrane-VERSION-windows-x64.zip
# with a short read-me. kelvrane.exe goes in when it has been built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
cli=$build/cli/kelvrane-cli.exe
[[ -f "$cli" ]] || { echo "package-windows: build first: cmake --preset windows && cmake --build --preset windows" >&2; exit 2; }
version=$(sed -n 's/^project(Kelvrane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$(mktemp -d "${TMPDIR:-/tmp}/kelvrane-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
dir=$stage/kelvrane-$version

mkdir -p "$dir"
programs=("$cli")
gui=$(find "$build" -name kelvrane.exe -type f -print -quit)
[[ -n "$gui" ]] && programs+=("$gui")
for program in "${programs[@]}"; do
  x86_64-w64-mingw32-strip -o "$dir/$(basename "$program")" "$program"
done

# The read-me in Windows line endings, so that Notepad of any age shows it.
{
  echo "Kelvrane $version for Windows (x64)"
  echo
  echo "A processor benchmark: a windowed FFT over a sine signal, run by as many"
  echo "threads as you choose for three seconds; the score is the number of"
  echo "transforms done. Nothing to install: unpack the folder anywhere."
  echo
  [[ -n "$gui" ]] && echo "  kelvrane.exe      the benchmark window (Japanese interface)"
  echo "  kelvrane-cli.exe  the same benchmark in a console window:"
  echo "                    kelvrane-cli --help  lists its options; --json prints"
  echo "                    the result as JSON"
  echo
  echo "The handle name is kept in %APPDATA%\\kelvrane\\kelvrane.INI (UTF-8)."
  echo "A name saved by an earlier version in the Windows folder is taken over"
  echo "once. Results leave the computer only through your browser, when you"
  echo "send them."
} | sed 's/$/\r/' >"$dir/README.txt"

out=$PWD/$build/kelvrane-$version-windows-x64.zip
rm -f "$out"
(cd "$stage" && python3 -m zipfile -c "$out" "kelvrane-$version")
echo "$out"
python3 -m zipfile -l "$out"
