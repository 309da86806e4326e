#!/usr/bin/env bash
# Checks the house style (scripts/check-style.sh), then builds, with warnings
# as errors, and runs the whole test suite: optimised by GCC, and under
# ThreadSanitizer (the threaded parts: everything but the desktop program);
# then the same built by Clang under AddressSanitizer +
# UndefinedBehaviorSanitizer (optimised, -O2); then everything but the desktop
# program cross-built for aarch64, under qemu; then the Windows build under
# Wine. GCC's own AddressSanitizer build (preset asan) finds what Clang's does
# and is left to developers, to keep the whole command within half an hour on
# two cores.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
# The format and tidy checks first: a style fault fails in a minute or two.
bash scripts/check-style.sh
for preset in release tsan clang-asan; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" -DKELVRANE_WERROR=ON >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
  if [ "${preset}" = release ]; then bash scripts/test-package.sh; fi
  if [ "${preset}" = release ]; then bash scripts/test-site.sh; fi
done

echo "=== aarch64 (cross-built, under qemu) ==="
bash scripts/test-aarch64.sh

# The Windows programs and their tests, cross-built and run under Wine.
echo "=== windows (cross-built, under Wine) ==="
bash scripts/test-windows.sh -j "${jobs}"
