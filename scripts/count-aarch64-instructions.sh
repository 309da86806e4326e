#!/usr/bin/env bash
# Instructions that one step of a worker's iteration executes on 64-bit ARM,
# for the plain engine and each path of the aarch64 build: evidence of speed
# that needs no ARM machine. qemu-aarch64 runs the cross-built
# kelvrane_step_loop with a counting plugin (benchmarks/qemu_instruction_count.cc);
# one step's count is the difference between runs of 1 and 3 repetitions,
# halved. Build the loop first (scripts/test-aarch64.sh builds it).
# Counts are no timings: a NEON instruction does two or four lanes' work and
# may take longer than a scalar one. Real ARM machines: the kernel benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

loop=build/aarch64/tests/bench/reference/kelvrane_step_loop
plugin=build/aarch64/qemu_instruction_count.so
[[ -x ${loop} ]] || { echo "no ${loop}: run scripts/test-aarch64.sh first" >&2; exit 1; }
"${CXX:-g++}" -std=c++20 -O2 -shared -fPIC -fvisibility=hidden -o "${plugin}" \
  benchmarks/qemu_instruction_count.cc

count() {  # STEP ENGINE REPETITIONS
  qemu-aarch64 -L /usr/aarch64-linux-gnu -plugin "${plugin}" -d plugin "${loop}" "$@" 2>&1 |
    sed -n 's/.*instructions \([0-9]*\).*/\1/p'
}

printf '%-10s %-9s %13s %9s\n' step engine instructions 'plain / x'
for step in ${STEPS:-iteration signal window transform}; do
  plain=0
  for engine in ${ENGINES:-plain portable neon}; do
    one=$(count "${step}" "${engine}" 1)
    three=$(count "${step}" "${engine}" 3)
    n=$(((three - one) / 2))
    [[ ${engine} == plain ]] && plain=${n}
    printf '%-10s %-9s %13d %9s\n' "${step}" "${engine}" "${n}" \
      "$(awk -v a="${plain}" -v b="${n}" 'BEGIN { if (a > 0) printf "%.2f", a / b }')"
  done
done
