#!/usr/bin/env bash
# Cross-builds everything but the desktop program for 64-bit ARM Linux and runs
# its tests under qemu-aarch64: g++-aarch64-linux-gnu, GoogleTest built from
# the googletest package's sources, the cross sysroot Debian installs as the
# emulator's library root. Needs no ARM machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/aarch64
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "${build}" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVRANE_WERROR=ON \
  -DKELVRANE_BUILD_GUI=OFF \
  -DKELVRANE_BUILD_BENCHMARKS=OFF \
  -DKELVRANE_BUILD_SITE=OFF \
  -Dnlohmann_json_DIR=/usr/share/cmake/nlohmann_json \
  -DKELVRANE_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "${build}" -j "${jobs}"
# Emulation is slow: generous per-test limit.
ctest --test-dir "${build}" -j "${jobs}" --output-on-failure --timeout 600
