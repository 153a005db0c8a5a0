#!/usr/bin/env bash
# Runs every test program of a build whole, in shuffled order, once per seed, some at a time:
#   shuffle-tests.sh <build directory> <jobs> [seed...]
# test.sh --shuffle calls it inside the test namespace. A program fails when any of its runs
# fails; the output of failed runs is printed, and the exit status counts the failed runs.
set -uo pipefail
build_dir="$1"
jobs="$2"
shift 2
seeds=("$@")
[ ${#seeds[@]} -eq 0 ] && seeds=(1 2 4242)

log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT

runs=()
while IFS= read -r program; do
  for seed in "${seeds[@]}"; do
    runs+=("$program $seed")
  done
done < <(find "$build_dir/Game/Tests" -type f -executable -name '*Tests' | sort)

run_one() {
  local program="$1" seed="$2" log_dir="$3"
  local log="$log_dir/$(basename "$program").$seed.log"
  if "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$log" 2>&1; then
    echo "passed $(basename "$program") seed $seed"
    rm -f "$log"
  else
    echo "FAILED $(basename "$program") seed $seed"
  fi
}
export -f run_one

printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" "'"$log_dir"'"'
failed=0
for log in "$log_dir"/*.log; do
  [ -e "$log" ] || continue
  failed=$((failed + 1))
  echo "===== $(basename "$log" .log)"
  grep -E '^\[  FAILED  \]|Failure|rror' "$log" | head -40
done
echo "${#runs[@]} runs, $failed failed"
exit "$failed"
