#!/usr/bin/env bash
# Installs everything Kelvrane needs to build, test and benchmark, from Debian's
# packages only. Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config
  # second compiler (with its sanitizer runtimes), and the aarch64 cross-build
  # run under emulation; GoogleTest is built from googletest's sources there
  clang libclang-rt-14-dev g++-aarch64-linux-gnu qemu-user
  # the house style's checks (scripts/check-style.sh): clang-format 14, clang-tidy 14
  clang-format clang-tidy
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the AVX-512 loops' tests on processors without AVX-512 (SIMDe's portable intrinsics)
  libsimde-dev
  # JSON parsing in the command-line tests
  nlohmann-json3-dev
  # comparison transform for the benchmark target only (never linked into the product)
  libfftw3-dev
  # desktop program: Qt 6 Widgets, the Japanese Gothic and the metric twin of Arial
  qt6-base-dev libgl-dev fonts-ipafont-gothic fonts-liberation fontconfig
  # window tests: input queued as the window system queues it (Qt's private GUI headers)
  qt6-base-private-dev
  # a display for the desktop program on machines without one, and for screenshots
  xvfb xauth
  # the Debian package and the checks of its menu entry, AppStream file and manual pages
  dpkg-dev appstream desktop-file-utils lintian
  # result site: HTTP (Boost.Beast), both databases, templates, JSON, HMAC; its tests' PostgreSQL,
  # HTTP client and browser
  libboost-dev libsqlite3-dev libpq-dev libkainjow-mustache-dev nlohmann-json3-dev libssl-dev
  # the HTTP client of its tests and benchmark; nginx in front of two sites in its test
  libcpp-httplib-dev nginx-light
  postgresql curl chromium chromium-driver
  # the Windows programs cross-built with MinGW-w64 (posix threads) and tested under Wine
  g++-mingw-w64-x86-64-posix wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
