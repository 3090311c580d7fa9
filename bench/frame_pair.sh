#!/usr/bin/env bash
# Two builds of the game side by side, run by run: in each round, for each track at low
# (isHighSave 1) and high (0) graphics, the empty window, then BEFORE, then AFTER, each an
# autopilot run as window_bench plays it (--screenshot, 360 frames of fixed 1/60 s, Space at
# 1.5 s) with --frame-times, SDL_VIDEODRIVER=offscreen. Prints the median, p99 and slowest of
# the frames after the first, pooled over the rounds, the medians against the empty window's.
# Alternating the two builds run by run keeps a shared machine's changing load out of their
# comparison. Not a test: a figure for docs/performance.md.
#
#   bench/frame_pair.sh BEFORE AFTER [ROUNDS] [WxH]   (programs: a build's src/lumora; 3; 1280x720)
#
# The empty window is AFTER's build's bench/empty_window.
set -euo pipefail
before=$1
after=$2
rounds=${3:-3}
size=${4:-1280x720}
empty=$(dirname "$(dirname "$after")")/bench/empty_window
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "1.5 key Space" >"$work/start.txt"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
load=$(cut -d' ' -f1-3 /proc/loadavg)

# One run's frame seconds after the first, one a line, appended to FILE.
play() {  # FILE PROGRAM SCENE GRAPHICS
  local data
  data=$(mktemp -d -p "$work")
  "$2" store set isHighSave "$4" --data-dir "$data" >/dev/null
  "$2" --screenshot "$data/shot.png" --seconds 6 --seed 1 --scene "$3" --window "$size" --autopilot \
    --input "$work/start.txt" --data-dir "$data" --frame-times "$data/times.txt" >/dev/null 2>&1
  tail -n +3 "$data/times.txt" >>"$1"
  rm -rf "$data"
}

kinds=("LumoraScene 1 Countryside low" "LumoraScene 0 Countryside high" "LumoraScene2 1 City low"
  "LumoraScene2 0 City high")
for ((r = 0; r < rounds; ++r)); do
  for kind in "${kinds[@]}"; do
    read -r scene graphics name <<<"$kind"
    tag=${name// /-}
    "$empty" "$work/empty-times.txt" 360 "$size" >/dev/null 2>&1
    tail -n +3 "$work/empty-times.txt" >>"$work/empty.txt"
    play "$work/before-$tag.txt" "$before" "$scene" "$graphics"
    play "$work/after-$tag.txt" "$after" "$scene" "$graphics"
    echo -n . >&2
  done
done
echo >&2

python3 - "$work" "$rounds" "$size" "$load" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'EOF'
import statistics, sys
work, rounds, size, load_before, load_after = sys.argv[1:]
def read(name):
    return sorted(float(x) * 1000 for x in open(f"{work}/{name}.txt").read().split())
def p99(v):
    return v[min(len(v) - 1, int(0.99 * len(v)))]
empty = read("empty")
em, ep = statistics.median(empty), p99(empty)
print(f"{rounds} rounds at {size}, 360 frames a run; load average {load_before} before, {load_after} after")
print(f"empty window: median {em:.2f} ms, p99 {ep:.2f} ms, slowest {empty[-1]:.1f} ms\n")
print("| | median before | after | p99 before | after | slowest before | after |")
print("|---|---|---|---|---|---|---|")
for name in ["Countryside low", "Countryside high", "City low", "City high"]:
    tag = name.replace(" ", "-")
    b, a = read(f"before-{tag}"), read(f"after-{tag}")
    bm, am = statistics.median(b), statistics.median(a)
    print(f"| {name} | {bm:.2f} ms ({bm / em:.1f}×) | {am:.2f} ms ({am / em:.1f}×) | "
          f"{p99(b):.1f} ms | {p99(a):.1f} ms | {b[-1]:.1f} ms | {a[-1]:.1f} ms |")
EOF
