#!/usr/bin/env bash
# Packs the Windows programs of build/windows (cross-built with
# `cmake --build --preset windows`) into build/windows/kelvrane-VERSION-windows-x64.zip
# with the read-me in Japanese and English and the licence. kelvrane.exe goes
# in when it has been built.
#
# A zip is for other people, whose results must reach a real site: a build
# whose result host is this computer (localhost, 127.x, ::1) is refused
# unless --allow-local-result-host is given (for testing the zip itself).
# Usage: package-windows.sh [--allow-local-result-host]
set -euo pipefail
cd "$(dirname "$0")/.."
allow_local=0
for arg in "$@"; do
  case $arg in
    --allow-local-result-host) allow_local=1 ;;
    *) echo "usage: $0 [--allow-local-result-host]" >&2; exit 2 ;;
  esac
done
build=build/windows
cli=$build/cli/kelvrane-cli.exe
[[ -f "$cli" ]] || { echo "package-windows: build first: cmake --preset windows && cmake --build --preset windows" >&2; exit 2; }
result_host=$(sed -n 's/^KELVRANE_RESULT_HOST:[A-Z]*=//p' "$build/CMakeCache.txt")
host_name=${result_host%:*}
[[ "$result_host" == \[* ]] && host_name=${result_host%%]*}]
case ${host_name,,} in
  localhost | localhost.* | 127.* | "[::1]" | 0.0.0.0 | "")
    if ((!allow_local)); then
      echo "package-windows: the build sends results to \"$result_host\", this computer;" >&2
      echo "  configure a real site (cmake --preset windows -DKELVRANE_RESULT_HOST=HOST) or," >&2
      echo "  for a zip only to test, give --allow-local-result-host" >&2
      exit 2
    fi ;;
esac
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

# The read-me in UTF-8 with a byte-order mark and Windows line endings, so
# that Notepad of any age shows the Japanese.
{
  printf '\xEF\xBB\xBF'
  sed -e "s/@VERSION@/$version/g" -e "s/@RESULT_HOST@/$result_host/g" packaging/windows-readme.txt
} | sed 's/$/\r/' >"$dir/README.txt"
sed 's/$/\r/' LICENSE >"$dir/LICENSE.txt"

out=$PWD/$build/kelvrane-$version-windows-x64.zip
rm -f "$out"
(cd "$stage" && python3 -m zipfile -c "$out" "kelvrane-$version")
echo "$out"
python3 -m zipfile -l "$out"
