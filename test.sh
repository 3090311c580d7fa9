#!/usr/bin/env bash
# Sets up (the Debian packages of tools/packages.txt and packages-test.txt: the game's and the
# tests' and packaging tools'), builds and runs every test, in the project's own build (warnings
# are errors). `./test.sh --sanitize` does the same in a separate build with AddressSanitizer
# and UndefinedBehaviorSanitizer; `./test.sh --preset NAME` in another of CMakePresets.json's
# builds (release, clang).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
preset=default
case "${1:-}" in
  "") ;;
  --sanitize) preset=sanitize ;;
  --preset) preset=${2:?--preset needs a name from CMakePresets.json} ;;
  *) echo "test.sh: unknown option $1 (./test.sh [--sanitize | --preset NAME])" >&2; exit 2 ;;
esac
bash tools/setup.sh --test
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$jobs"
ctest --preset "$preset" -j"$jobs"
