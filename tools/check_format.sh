#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the project is not in the house style
# (.clang-format). `tools/check_format.sh --fix` rewrites them in it instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
if [[ "${1:-}" == "--fix" ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format for every file; each misplaced line is reported as FILE:LINE:COL: error: ...
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  bad=$(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | tr '\n' ' ')
  echo "check_format: not in the house style (run tools/check_format.sh --fix): ${bad:-$report}" >&2
  exit 1
fi
