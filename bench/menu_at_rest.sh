#!/usr/bin/env bash
# What the game costs while it waits in the menu: the cores it uses (user + system CPU seconds
# over wall seconds) over S seconds after a settling start, in a real window on Xvfb, at low
# (isHighSave 1) and high (0) graphics. Not a test: a figure for docs/performance.md.
#
#   bench/menu_at_rest.sh [PROGRAM] [SECONDS]     (default build/src/lumora, 10)
set -euo pipefail
program=${1:-build/src/lumora}
seconds=${2:-10}
tick=$(getconf CLK_TCK)
for quality in 1 0; do
  data=$(mktemp -d)
  "$program" store set isHighSave "$quality" --data-dir "$data" >/dev/null
  ready=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x720x24 3>"$ready" 2>/dev/null &
  server=$!
  while [[ ! -s $ready ]]; do sleep 0.1; done
  display=$(cat "$ready")
  DISPLAY=:$display SDL_AUDIODRIVER=dummy "$program" --data-dir "$data" --window 1280x720 2>/dev/null &
  game=$!
  sleep 6  # the car stands at the start, and the first frames' work is done
  before=$(awk '{print $14 + $15}' "/proc/$game/stat")
  sleep "$seconds"
  after=$(awk '{print $14 + $15}' "/proc/$game/stat")
  kill "$game"
  wait "$game" 2>/dev/null || true
  kill "$server"
  wait "$server" 2>/dev/null || true
  rm -rf "$data" "$ready"
  label=$([[ $quality == 1 ]] && echo low || echo high)
  awk -v a="$after" -v b="$before" -v t="$tick" -v s="$seconds" -v l="$label" \
    'BEGIN { printf "%s graphics: %.3f cores in the menu\n", l, (a - b) / t / s }'
done
