#!/usr/bin/env bash
# Checks the Debian package packaging/deb.sh made: its Depends were worked out from the program's
# libraries; it carries the program (in /usr/games), its data, the launcher entry, the icons, the
# metainfo, the man page, the copyright and the catalogs of its languages; and the program holds no path of the folder it was
# built in (run from that checkout).
#
#   packaging/check_deb.sh build-deb/lumora_VERSION_ARCH.deb
set -euo pipefail
deb=${1:?usage: packaging/check_deb.sh PACKAGE.deb}
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
failed=0
# The libraries only dpkg-shlibdeps names, with their versions.
for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libepoxy0 libsqlite3-0 libbullet libfontconfig1; do
  [[ "$depends" == *"$lib"* ]] || { echo "check_deb: Depends does not name $lib" >&2; failed=1; }
done
files=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/games/lumora ./usr/share/lumora/generated/scenes/LumoraScene.json ./usr/share/lumora/pages/about.html \
  ./usr/share/applications/org.lumora.Lumora.desktop ./usr/share/metainfo/org.lumora.Lumora.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.lumora.Lumora.svg ./usr/share/icons/hicolor/16x16/apps/org.lumora.Lumora.png \
  ./usr/share/icons/hicolor/512x512/apps/org.lumora.Lumora.png ./usr/share/man/man6/lumora.6.gz \
  ./usr/share/doc/lumora/copyright ./usr/share/doc/lumora/AUTHORS; do
  grep -qxF "$path" <<<"$files" || { echo "check_deb: $deb lacks $path" >&2; failed=1; }
done
checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Each language of po/LINGUAS, in its catalog.
for lang in $(sed -e 's/#.*//' "$checkout/po/LINGUAS"); do
  path=./usr/share/locale/$lang/LC_MESSAGES/lumora.mo
  grep -qxF "$path" <<<"$files" || { echo "check_deb: $deb lacks $path" >&2; failed=1; }
done
if dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/games/lumora | grep -qaF "$checkout"; then
  echo "check_deb: the program holds the path it was built in ($checkout)" >&2
  failed=1
fi
exit "$failed"
