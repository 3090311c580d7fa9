#!/usr/bin/env bash
# Makes the Debian source and binary packages from debian/ with dpkg-buildpackage (debhelper's
# CMake build, every test run before packaging), checks the binary package
# (packaging/check_deb.sh) and runs lintian --pedantic on both: any tag lintian reports and
# debian/*lintian-overrides do not explain fails. Everything lands in build-deb/:
# lumora_VERSION.dsc and .tar.xz, lumora_VERSION_ARCH.deb (and its -dbgsym), the .changes.
# With --install it then installs the package with apt (through sudo when not root).
#
#   packaging/deb.sh [--install]
#
# The build folder's sources are the repository's files (tracked, and new ones not ignored), so
# a build tree in the checkout never lands in the source package. LUMORA_WERROR=ON (CI) makes
# warnings errors.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
install=false
if (($#)); then
  [[ $# -eq 1 && $1 == --install ]] || { echo "deb: packaging/deb.sh [--install]" >&2; exit 2; }
  install=true
fi
bash tools/setup.sh --test
version=$(dpkg-parsechangelog -S Version)
out=build-deb
tree=$out/lumora-$version
rm -rf "$out"
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
    [[ -e $file || -L $file ]] && printf '%s\0' "$file"
  done | tar --null -T - -cf - | tar -xf - -C "$tree"
else
  tar --exclude='./build*' --exclude=./.cache -cf - . | tar -xf - -C "$tree"
fi
(cd "$tree" && dpkg-buildpackage --no-sign -j"$(nproc)")
rm -rf "$tree"
deb=$out/lumora_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
packaging/check_deb.sh "$deb"
lintian -i -I --pedantic --fail-on error,warning,info,pedantic "$out"/lumora_*.changes
echo "deb: made $deb"
if $install; then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y "./$deb"
fi
