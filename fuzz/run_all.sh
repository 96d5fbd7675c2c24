#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds, starting from its
# seed corpus in fuzz/corpus/<target>/ (left untouched: new inputs go to a scratch folder).
# Prints one line per target with its executions; exits non-zero on the first finding.
#
#   fuzz/run_all.sh BUILD_DIR [SECONDS]      e.g. fuzz/run_all.sh build-fuzz 60
set -euo pipefail
build=${1:?usage: fuzz/run_all.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for target in demo_file ebr png jpeg midi track_file sound_file arb_program script_toml; do
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  extra=()
  # The GL driver keeps a few bytes of every failed compile; a leak check after each such
  # input would take nearly all the run's time, so that target runs without them.
  if [ "$target" = arb_program ]; then extra=(-detect_leaks=0); fi
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
       -print_final_stats=1 -artifact_prefix="$scratch/$target-" "${extra[@]}" \
       "$scratch/$target" "$here/corpus/$target" > "$log" 2>&1; then
    tail -n 30 "$log"
    mkdir -p "fuzz-findings"
    cp "$scratch/$target-"* fuzz-findings/ 2>/dev/null || true
    echo "${target}_fuzz: a finding; its input is kept in $(pwd)/fuzz-findings" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "${target}_fuzz: ${runs} runs in ${seconds} s, no finding"
done
