#!/usr/bin/env bash
# Fails, naming them, when a library the game is built with (a -dev package of
# tools/packages.txt) is missing from debian/control's Build-Depends: a machine set up with the
# project's own script builds it, but a clean Debian build from the source package would not.
#
#   packaging/check_build_depends.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
missing=()
while read -r pkg; do
  grep -qE "^(Build-Depends:)? +$pkg( |,|$)" debian/control || missing+=("$pkg")
done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' tools/packages.txt | grep -- '-dev$')
if ((${#missing[@]})); then
  echo "check_build_depends: debian/control's Build-Depends lacks ${missing[*]} (tools/packages.txt)" >&2
  exit 1
fi
