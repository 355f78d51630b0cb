#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) and runs each
# for a bounded time, several at once. Quiet unless a target fails; each run's
# log and the totals are left in <build>/logs/ and <build>/summary.txt, and an
# input that broke a target in <build>/artifacts/.
#
#   KW_FUZZ_SECONDS  time per target (default 60)
#   KW_FUZZ_JOBS     targets run at once (default: the number of cores)
#   KW_FUZZ_BUILD_DIR  build directory (default build-fuzz)
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KW_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${KW_FUZZ_SECONDS:-60}
jobs=${KW_FUZZ_JOBS:-$(nproc)}

log=$(mktemp)
if ! { CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=OFF -DKW_BUILD_FUZZ=ON \
       && cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzz_targets; } >"$log" 2>&1; then
  cat "$log" >&2; rm -f "$log"; exit 1
fi
rm -f "$log"

mkdir -p "$build/logs" "$build/artifacts"
targets=()
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  targets+=("${name%_fuzz}")
done

run_one() {
  local t=$1 rc=0 dict=(-dict=fuzz/json.dict)
  case $t in
    http_*) dict=(-dict=fuzz/http.dict) ;;
    txt_*) dict=() ;;
  esac
  mkdir -p "$build/corpus/$t"
  # New inputs go to the build's own corpus; the seeds in the repo stay as they are.
  # A hang of 30 s on one input, or 2 GB of memory, counts as a finding.
  "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    "${dict[@]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    "$build/corpus/$t" "fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$build/logs/$t.rc"
}

running=0
for t in "${targets[@]}"; do
  rm -f "$build/logs/$t.rc"
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
total=0
: >"$build/summary.txt"
for t in "${targets[@]}"; do
  rc=$(cat "$build/logs/$t.rc" 2>/dev/null || echo missing)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
  runs=${runs:-0}
  total=$((total + runs))
  printf '%-20s %12s runs  rc=%s\n' "$t" "$runs" "$rc" >>"$build/summary.txt"
  if [ "$rc" != 0 ]; then
    failed=1
    echo "fuzz target $t failed (rc=$rc); log: $build/logs/$t.log" >&2
    tail -60 "$build/logs/$t.log" >&2
  elif [ "$runs" = 0 ]; then
    failed=1
    echo "fuzz target $t ran no input; log: $build/logs/$t.log" >&2
  fi
done
printf '%-20s %12s runs\n' total "$total" >>"$build/summary.txt"
exit "$failed"
