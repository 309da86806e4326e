#!/usr/bin/env bash
# Starts Kelvrane from the release build: the window on a desktop, the
# command-line benchmark where there is no display (a server, an SSH session).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "${build}/app/kelvrane" ]; then
  exec "${build}/app/kelvrane" "$@"
fi
echo "kelvrane: no display here, running the command-line benchmark instead" \
     "(for the window: a desktop session, or xvfb-run -a ${build}/app/kelvrane)" >&2
exec "${build}/cli/kelvrane-cli" "$@"
