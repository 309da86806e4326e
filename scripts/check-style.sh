#!/usr/bin/env bash
# The house style, checked: every tracked C++ file exactly as clang-format
# writes it (.clang-format), and clang-tidy's checks (.clang-tidy) over the
# product code in the release build's compile_commands.json. The versions are
# Debian 12's, clang-format 14 and clang-tidy 14: another version may format
# differently or check otherwise. `clang-format -i FILE` applies the style.
# Arguments: files to tidy (default: every product source).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
jobs=$(nproc 2>/dev/null || echo 2)

echo "=== clang-format ($(clang-format --version | grep -o 'version [0-9.]*')) ==="
git ls-files -z '*.cc' '*.h' '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror
echo "ok    every C++ file formatted"

echo "=== clang-tidy ==="
cmake --preset release >/dev/null  # writes compile_commands.json; the build keeps its options
if [ $# -gt 0 ]; then
  files=("$@")
else
  # The product sources this build compiles (the Windows-only ones are not in
  # a Linux build's database). The tests and benchmarks follow the same rules
  # but are left out to keep the check near two minutes on two cores.
  mapfile -t files < <(python3 -c '
import json, os
root = os.getcwd() + "/"
for entry in json.load(open("build/release/compile_commands.json")):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    name = path[len(root):] if path.startswith(root) else ""
    if name and name.split("/")[0] not in ("build", "tests", "benchmarks"):
        print(name)' | sort -u)
fi
# The compilers' own warnings are the builds' to report (-w): GCC's flags
# mean other things to the Clang inside clang-tidy.
printf '%s\0' "${files[@]}" |
  xargs -0 -n 4 -P "${jobs}" clang-tidy --quiet -p build/release --extra-arg=-w \
    --warnings-as-errors='*' 2>/dev/null
echo "ok    clang-tidy: ${#files[@]} files"
echo "style check: $(( $(date +%s) - start )) s"
