#!/usr/bin/env bash
# Sets up (Debian packages), builds and starts the game. Arguments go to the game: ./play.sh --help
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target lumora
exec build/src/lumora "$@"
