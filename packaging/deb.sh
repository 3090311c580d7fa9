#!/usr/bin/env bash
# Makes the Debian package from a Release build, after that build has passed every test, and
# checks it (packaging/check_deb.sh): build-release/lumora_VERSION_ARCH.deb. With --install it
# then installs it with apt (through sudo when not root): the program, its data, the launcher
# entry, icons and metainfo, and the Debian packages it depends on.
#
#   packaging/deb.sh [--install]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
install=false
if (($#)); then
  [[ $# -eq 1 && $1 == --install ]] || { echo "deb: packaging/deb.sh [--install]" >&2; exit 2; }
  install=true
fi
./test.sh --preset release
rm -f build-release/lumora_*.deb
cpack --preset release
debs=(build-release/lumora_*.deb)
packaging/check_deb.sh "${debs[0]}"
echo "deb: made ${debs[0]}"
if $install; then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y "./${debs[0]}"
fi
