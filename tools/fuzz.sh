#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang in build-fuzz and runs each for a while on
# its committed corpus (tests/fuzz/corpus/TARGET, read only). New inputs go to
# build-fuzz/scratch/TARGET; an input that crashes, hangs or runs out of memory is written to
# build-fuzz/findings/TARGET/ and makes the script exit 1.
#
#   tools/fuzz.sh [--seconds N] [--jobs J] [TARGET...]
#
# N: seconds each target runs (default 60). J: targets run at once, one core each, and the
# build's parallelism (default: the cores there are, at most 4). TARGETs: scene model script
# store sound music run ghost verify (default all).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"
seconds=60
jobs=$(nproc)
((jobs > 4)) && jobs=4
all=(scene model script store sound music run ghost verify)
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds=${2:?--seconds needs a number}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) sed -n '2,12p' "${BASH_SOURCE[0]}"; exit 0 ;;
    -*) echo "fuzz: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ && "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: --seconds and --jobs take whole numbers" >&2; exit 2; }
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ -d "$root/tests/fuzz/corpus/$t" ]] || { echo "fuzz: no target '$t' (${all[*]})" >&2; exit 2; }
done

(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$jobs" --target "${targets[@]/%/_fuzz}")

# One target: runs it, prints libFuzzer's closing lines, and leaves its status in a file.
run() {
  local t=$1 scratch="$build/scratch/$1" findings="$build/findings/$1/"
  mkdir -p "$scratch" "$findings"
  local dict=()
  [[ $t == scene || $t == model ]] && dict=(-dict="$root/tests/fuzz/json.dict")
  local status=0
  "$build/tests/fuzz/${t}_fuzz" "$scratch" "$root/tests/fuzz/corpus/$t" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings" >"$build/$t.log" 2>&1 || status=$?
  echo "$status" >"$build/$t.status"
  # One write per target, so that the targets' reports do not interleave.
  echo "== $t (status $status): $(grep -E '^#[0-9]+' "$build/$t.log" | tail -1)
$(grep -E '^stat::number_of_executed_units|Test unit written|SUMMARY' "$build/$t.log")
   corpus: $(find "$scratch" "$root/tests/fuzz/corpus/$t" -type f | wc -l) files"
}

pids=()
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run "$t" &
  pids+=($!)
done
wait "${pids[@]}" || true

failed=0
for t in "${targets[@]}"; do
  if [[ "$(cat "$build/$t.status")" != 0 ]]; then
    echo "fuzz: $t found a fault; see $build/$t.log and $build/findings/$t/" >&2
    failed=1
  fi
done
exit "$failed"
