#!/usr/bin/env bash
# Sets up (the Debian packages of tools/packages.txt: what building and playing need), builds
# and starts the game. Arguments go to the game: ./play.sh --help
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash tools/setup.sh
# The tests and benchmarks are left out, with the packages only they need; ./test.sh puts them back.
cmake --preset default -DLUMORA_BUILD_TESTS=OFF -DLUMORA_BUILD_BENCH=OFF >/dev/null
cmake --build --preset default -j"$(nproc)" --target lumora
exec build/src/lumora "$@"
