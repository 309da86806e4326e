#!/usr/bin/env bash
# Builds and runs the whole test suite: optimised, under AddressSanitizer +
# UndefinedBehaviorSanitizer, and under ThreadSanitizer (the threaded parts:
# everything but the desktop program); then the same built by Clang,
# optimised and under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
for preset in release asan tsan clang clang-asan; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
  if [ "${preset}" = release ]; then bash scripts/test-package.sh; fi
done

# The Windows command-line program and its tests, cross-built and run under Wine.
echo "=== windows (kelvrane-cli.exe under Wine) ==="
bash scripts/test-windows-cli.sh -j "${jobs}"
