#!/usr/bin/env bash
# Sets up (Debian packages), builds and starts the game. Arguments go to the game: ./play.sh --help
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target lumora
exec build/src/lumora "$@"
