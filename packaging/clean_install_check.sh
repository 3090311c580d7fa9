#!/usr/bin/env bash
# Shows that a clean Debian 12 machine goes from the repository to an installed game with the
# README's own commands. A manual check, not part of CI: it needs root and Debian's archive,
# downloads the packages of both set-up lists and builds the game twice (./test.sh, then the
# Debian package's own build), in about 12 minutes on 6 cores of a shared machine.
#
# It debootstraps a minimal bookworm (with sudo, as a fresh install has) into a temporary folder,
# gives it a user and a fresh `git clone` of this repository (its committed HEAD), and there, as
# that user, runs `./test.sh`, `packaging/deb.sh` (the Debian source and binary packages, built
# with dpkg-buildpackage and checked by lintian) and `sudo apt install ./build-deb/lumora_*.deb`.
# Then it checks that the launcher entry, icons, metainfo and man page are where a desktop and
# `man` look for them, that the installed game plays README's headless example from another
# folder and through a symlink, and that `sudo apt remove lumora` leaves none of its files behind. The same is checked
# on a second copy of the fresh system that never built anything, so that the package's Depends
# alone must bring in what the game needs. Everything is removed at the end.
#
#   sudo packaging/clean_install_check.sh      exit 0 passed, 1 failed, 77 not run as root
#
# The build uses every CPU the script may run on: `taskset -c 0-5 ...` leaves the others free.
# LUMORA_MIRROR names another Debian mirror (default http://deb.debian.org/debian).
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
  echo "clean_install_check: needs root (debootstrap, chroot); run it with sudo" >&2
  exit 77
fi
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mirror=${LUMORA_MIRROR:-http://deb.debian.org/debian}
bash "$repo/tools/setup.sh" --test  # debootstrap
command -v git >/dev/null || { echo "clean_install_check: git is needed to clone the repository" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/lumora-clean-install.XXXXXX")
builder=$work/builder  # the machine the README's commands run on
player=$work/player    # a copy of it as it was fresh: it only installs the package
mounted=()

# The processes still running in the chroots, as an interrupted apt may be.
in_chroots() {
  local link
  for link in /proc/[0-9]*/root; do
    if [[ $(readlink "$link" 2>/dev/null) == "$work"/* ]]; then basename "$(dirname "$link")"; fi
  done
}

cleanup() {
  local i pids
  pids=$(in_chroots)
  if [[ -n $pids ]]; then
    kill $pids 2>/dev/null || true
    for ((i = 0; i < 100 && $(in_chroots | wc -l) > 0; i++)); do sleep 0.1; done
    pids=$(in_chroots)
    [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

timings=()
step() {
  local name=$1 start=$SECONDS
  shift
  echo "clean_install_check: $name" >&2
  "$@"
  timings+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
}

fail() {
  echo "clean_install_check: FAILED: $*" >&2
  exit 1
}

# Runs a command line in the chroot $1 as its user, in a login shell as a person at the machine.
as_user() { chroot "$1" runuser -l player -c "$2"; }

make_system() {
  debootstrap --variant=minbase --include=sudo bookworm "$builder" "$mirror" >/dev/null
  cat >"$builder/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
  cp /etc/resolv.conf /etc/hosts "$builder/etc/"
  chroot "$builder" useradd --create-home --shell /bin/bash player
  echo 'player ALL=(ALL) NOPASSWD: ALL' >"$builder/etc/sudoers.d/player"
  chmod 440 "$builder/etc/sudoers.d/player"
  cp -a "$builder" "$player"
  chroot "$player" apt-get update -q >/dev/null
}

mount_system() {
  mount -t proc proc "$1/proc"
  mounted+=("$1/proc")
  mount -t tmpfs -o mode=1777 shm "$1/dev/shm"
  mounted+=("$1/dev/shm")
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"  # apt keeps its log through one
  mounted+=("$1/dev/pts")
}

clone() {
  git clone --quiet "$repo" "$builder/home/player/lumora"
  chroot "$builder" chown -R player:player /home/player/lumora
}

# Whether README's headless example plays on the system $1 in the folder $2 with the program $3.
plays() {
  local store
  store=$(as_user "$1" "cd $2 && printf '1.5 key Space\\n' > run.txt &&
    $3 --headless --autopilot --input run.txt --seconds 120 --dump-store")
  [[ $store == "{"*"}" ]]
}

readonly app=org.lumora.Lumora
# Checks, on the system $1 with the package installed, what a desktop and a player rely on.
check_installed() {
  local root=$1 icon size page
  for path in /usr/share/applications/$app.desktop /usr/share/metainfo/$app.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/$app.svg /usr/share/doc/lumora/copyright /usr/share/man/man6/lumora.6.gz; do
    [[ -f $root$path ]] || fail "$path is not installed"
  done
  # The entry starts a program on PATH, under an icon of the theme every desktop falls back to.
  [[ $(grep '^Exec=' "$root/usr/share/applications/$app.desktop") == Exec=lumora* ]] ||
    fail "the launcher entry does not start lumora"
  [[ $(as_user "$root" 'command -v lumora') == /usr/games/lumora ]] || fail "lumora is not on a user's PATH from /usr/games"
  # Where man-db is installed (the builder has it; a fresh minimal system does not), `man lumora`
  # shows the page.
  if [[ -x $root/usr/bin/man ]]; then
    page=$(as_user "$root" 'man -P cat lumora 2>/dev/null') || fail "man lumora shows no page"
    # man justifies the lines, spaces between words stretched: squeezed back to one each.
    grep -qF 'lumora - Christmas driving game' <<<"$(tr -s ' ' <<<"$page")" ||
      fail "man lumora shows another page: ${page:0:300}"
  fi
  icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/$app.desktop")
  for size in 16 32 48 64 128 256 512; do
    [[ -f $root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png ]] || fail "no ${size}x$size icon named $icon"
  done
  grep -qF "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$root/usr/share/metainfo/$app.metainfo.xml" ||
    fail "the metainfo does not name the launcher entry"

  # README's headless example, with the installed program, from a folder of the user's own and
  # through a symlink in another.
  as_user "$root" 'mkdir -p elsewhere bin && ln -sf /usr/games/lumora bin/lumora-link'
  plays "$root" elsewhere lumora || fail "lumora --headless from ~/elsewhere"
  plays "$root" /tmp '~/bin/lumora-link' || fail "lumora --headless through a symlink"

  local files
  files=$(chroot "$root" dpkg -L lumora)
  as_user "$root" 'sudo apt remove -y lumora' >/dev/null
  while read -r path; do
    [[ -d $root$path || ! -e $root$path ]] || fail "apt remove left $path"
  done <<<"$files"
  for path in /usr/share/lumora /usr/share/doc/lumora; do
    [[ ! -e $root$path ]] || fail "apt remove left $path"
  done
  [[ -d $root/home/player/.local/share/lumora ]] || fail "apt remove took the player's saved progress"
}

step "debootstrap a minimal bookworm" make_system
mount_system "$builder"
mount_system "$player"
step "git clone" clone
step "./test.sh" as_user "$builder" 'cd lumora && ./test.sh'
step "packaging/deb.sh" as_user "$builder" 'cd lumora && packaging/deb.sh'
deb=$(cd "$builder/home/player/lumora" && echo build-deb/lumora_*.deb)
step "apt install ./$deb" as_user "$builder" "cd lumora && sudo apt install -y ./$deb" >/dev/null
step "check, apt remove" check_installed "$builder"
cp "$builder/home/player/lumora/$deb" "$player/home/player/"
step "a fresh system: apt install, check, apt remove" \
  eval 'as_user "$player" "sudo apt install -y ./${deb##*/}" >/dev/null && check_installed "$player"'

echo "clean_install_check: passed"
printf '%s\n' "${timings[@]}"
echo "package: $deb, $(du -k "$builder/home/player/lumora/$deb" | cut -f1) KB," \
  "installed $(dpkg-deb --field "$builder/home/player/lumora/$deb" Installed-Size) KB"
echo "Depends: $(dpkg-deb --field "$builder/home/player/lumora/$deb" Depends)"
