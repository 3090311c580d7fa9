#!/usr/bin/env bash
# Checks a Debian package made by `cpack --preset release`: its Depends were worked out from the
# program's libraries, and it carries the program, its data, the launcher entry, the icons and
# the metainfo.
#
#   packaging/check_deb.sh build-release/lumora_VERSION_ARCH.deb
set -euo pipefail
deb=${1:?usage: packaging/check_deb.sh PACKAGE.deb}
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
failed=0
# The libraries only dpkg-shlibdeps names, with their versions.
for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libepoxy0 libsqlite3-0 libbullet; do
  [[ "$depends" == *"$lib"* ]] || { echo "check_deb: Depends does not name $lib" >&2; failed=1; }
done
files=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/lumora ./usr/share/lumora/scenes/LumoraScene.json ./usr/share/lumora/pages/about.html \
  ./usr/share/applications/org.lumora.Lumora.desktop ./usr/share/metainfo/org.lumora.Lumora.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.lumora.Lumora.svg ./usr/share/icons/hicolor/16x16/apps/org.lumora.Lumora.png \
  ./usr/share/icons/hicolor/512x512/apps/org.lumora.Lumora.png ./usr/share/doc/lumora/LICENSE ./usr/share/doc/lumora/copyright; do
  grep -qxF "$path" <<<"$files" || { echo "check_deb: $deb lacks $path" >&2; failed=1; }
done
exit "$failed"
