#!/usr/bin/env bash
# Pictures of the Windows build's two windows under Wine and Xvfb, with
# captions drawn by Wine's own desktop: docs/windows-main-window.png (the
# main window after a run, with this machine's facts and score) and
# docs/windows-about-window.png at 96 dpi, and the same at 144 dpi (150 %)
# as docs/windows-*-window-144dpi.png.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-prefix.sh

export WINEDEBUG=-all
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kelvrane-wine.XXXXXX")
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT

cmake --preset windows >/dev/null
cmake --build --preset windows --target kelvrane_win32_screenshots
tool=build/windows/tests/app/kelvrane_win32_screenshots.exe

display=:$(( 90 + RANDOM % 100 ))
# The screen is kept in a file as well (XWD), which the pictures are cut from.
Xvfb "$display" -screen 0 1200x800x24 -dpi 96 -fbdir "$work" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
make_wine_prefix

for dpi in 96 144; do
  # The resolution Windows gives programs, read when a program starts.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  size=$(( 640 * dpi / 96 ))x$(( 400 * dpi / 96 ))
  suffix=
  [[ $dpi == 96 ]] || suffix=-${dpi}dpi
  for which in main about; do
    rm -f "$work/ready" "$work/done"
    wine explorer /desktop="kelvrane,$size" "$tool" "$which" "$(winepath -w "$work/ready")" \
      "$(winepath -w "$work/done")" >/dev/null 2>&1 &
    shown_pid=$!
    for _ in $(seq 300); do [[ -e "$work/ready" ]] && break; sleep 0.1; done
    [[ -e "$work/ready" ]] || { echo "the $which window did not show" >&2; exit 1; }
    out=docs/windows-$which-window$suffix.png
    python3 scripts/xwd-crop-png.py "$work/Xvfb_screen0" "${size%x*}" "${size#*x}" "$out"
    touch "$work/done"
    wait "$shown_pid" || true
    echo "saved $out"
  done
  wineserver -w
done
