#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy's checks over every source file under src/ that a build
# compiles, from that build's compile database, and fails on any finding. `tools/tidy.sh` uses
# build/ (cmake --preset default); `tools/tidy.sh DIR` another build, such as CI's build-clang.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
database="$build/compile_commands.json"
if [[ ! -f "$database" ]]; then
  echo "tidy: no $database (configure the build first: cmake --preset default)" >&2
  exit 2
fi
mapfile -t files < <(python3 -c '
import json, os, sys
src = os.path.realpath("src") + os.sep
for f in sorted({os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}):
    if f.startswith(src): print(f)' "$database")
# clang-tidy counts the warnings it hid in outside headers on every file: only the findings matter.
status=0
output=$(printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>&1) ||
  status=$?
grep -v -E 'warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter' <<<"$output" ||
  true
if ((status != 0)); then
  echo "tidy: clang-tidy found the above in ${#files[@]} files (.clang-tidy lists the checks)" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files, no findings"
