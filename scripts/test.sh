#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test; then
# the whole suite again under ASan + UBSan and under TSan, each in its own
# build directory, and the fuzz targets for a bounded time (scripts/fuzz.sh).
# A sanitizer finding fails its test, and a fuzz finding fails the run.
# It ends with a summary (scripts/test-summary.sh): tests passed, failed and
# skipped per stage, fuzz executions per target, and the totals.
#
#   KW_TEST_BUILD_DIR     normal build (default build-test)
#   KW_SKIP_SANITIZERS=1  only the normal build and its tests
#   KW_SKIP_FUZZ=1        no fuzzing
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh scripts/packages-build.txt scripts/packages-test.txt
build=${KW_TEST_BUILD_DIR:-build-test}
log=$(mktemp)
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_TESTS=ON -DKW_BUILD_BENCH=ON \
         && cmake --build "$build" -j"$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2; exit 1
fi
rm -f "$log"

# Stages as they start, for the summary at the end, also after a failure.
stages=()
trap 'bash scripts/test-summary.sh "${stages[@]}"' EXIT

# Before the long stages: everything the build read and the tests start must
# come from the package lists, or a fresh machine would fail where this passed.
bash scripts/check-packages.sh "$build"
report=$(realpath "$build")/ctest-junit.xml
rm -f "$report"
stages+=("normal=$report")
ctest --test-dir "$build" --output-on-failure -j4 --output-junit "$report"

# Older sanitizer runtimes cannot map their shadow memory when the kernel
# randomises addresses with more bits than they expect; without address
# randomisation they always can.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi

# Builds the tests with the given sanitizers into `dir` and runs them; quiet
# unless the build or a test fails. Every report, also one from a child
# program (the window under Xvfb, a stand-in), goes to a file under
# <dir>/sanitizer-reports/, and any such file fails the run.
sanitized_run() {
  local sanitize=$1 dir=$2 label=$3
  local log reports report
  mkdir -p "$dir"
  report=$(realpath "$dir")/ctest-junit.xml
  rm -f "$report"
  stages+=("$label=$report")
  log=$(mktemp)
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_TESTS=ON \
           -DKW_BUILD_BENCH=OFF -DKW_SANITIZE="$sanitize" \
         && cmake --build "$dir" -j"$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2; rm -f "$log"; return 1
  fi
  reports=$(realpath "$dir")/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  local failed=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$reports/asan \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan \
    "${no_aslr[@]}" ctest --test-dir "$dir" --output-on-failure -j4 --output-junit "$report" \
    >"$log" 2>&1 || failed=1
  if [ "$failed" = 1 ] || [ -n "$(ls -A "$reports")" ]; then
    [ -n "$(ls -A "$reports")" ] && stages+=("$label=!sanitizer reports in $reports")
    echo "tests under -fsanitize=$sanitize failed:" >&2
    cat "$log" >&2
    for r in "$reports"/*; do [ -e "$r" ] && { echo "== $r" >&2; cat "$r" >&2; }; done
    rm -f "$log"; return 1
  fi
  rm -f "$log"
}

if [ "${KW_SKIP_SANITIZERS:-0}" != 1 ]; then
  sanitized_run address,undefined build-asan "ASan + UBSan"
  sanitized_run thread build-tsan TSan
else
  stages+=("ASan + UBSan=- (KW_SKIP_SANITIZERS=1)" "TSan=- (KW_SKIP_SANITIZERS=1)")
fi
if [ "${KW_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz_summary=${KW_FUZZ_BUILD_DIR:-build-fuzz}/summary.txt
  rm -f "$fuzz_summary"
  stages+=("fuzz=$fuzz_summary")
  bash scripts/fuzz.sh
else
  stages+=("fuzz=- (KW_SKIP_FUZZ=1)")
fi
