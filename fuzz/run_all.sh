#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds, starting from its
# seed corpus in fuzz/corpus/<target>/ (left untouched: new inputs go to a scratch folder).
# Targets run side by side, one per core (FUZZ_JOBS to choose). Prints one line per target
# with its executions; exits non-zero when any target finds something, after showing it.
#
#   fuzz/run_all.sh BUILD_DIR [SECONDS]      e.g. fuzz/run_all.sh build-fuzz 60
set -euo pipefail
build=${1:?usage: fuzz/run_all.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
jobs=${FUZZ_JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
targets=(demo_file ebr png jpeg midi track_file sound_file arb_program script_toml checkpoint_entry studio_message source_form)

# Runs one target; its log is $scratch/<target>.log, its status $scratch/<target>.status.
run_target() {
  local target=$1 extra=()
  mkdir -p "$scratch/$target"
  case $target in
    # The GL driver keeps a few bytes of every failed compile, and libsndfile the header of
    # every Ogg file it rejects: a leak check after each such input would take nearly all the
    # run's time, so these targets run without them (the sanitised tests check for leaks).
    arb_program | sound_file) extra=(-detect_leaks=0) ;;
  esac
  local status=0
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$scratch/$target-" "${extra[@]}" \
    "$scratch/$target" "$here/corpus/$target" > "$scratch/$target.log" 2>&1 || status=$?
  echo "$status" > "$scratch/$target.status"
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$scratch/$target.status")" != 0 ]; then
    tail -n 30 "$scratch/$target.log"
    mkdir -p fuzz-findings
    cp "$scratch/$target-"* fuzz-findings/ 2>/dev/null || true
    echo "${target}_fuzz: a finding; its input is kept in $(pwd)/fuzz-findings" >&2
    failed=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
  echo "${target}_fuzz: ${runs} runs in ${seconds} s, no finding"
done
exit "$failed"
