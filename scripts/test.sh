#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test; then
# the whole suite again under ASan + UBSan and under TSan, each in its own
# build directory, and the fuzz targets for a bounded time (scripts/fuzz.sh).
# A sanitizer finding fails its test, and a fuzz finding fails the run.
# Reports that start inside another library are suppressed by the files in
# scripts/sanitizers/ (each entry says why); reports from our code never are.
# It ends with a summary (scripts/test-summary.sh): tests passed, failed and
# skipped per stage, the suppressions used, fuzz executions per target, and
# the totals.
#
#   KW_TEST_BUILD_DIR     normal build (default build-test)
#   KW_SKIP_SANITIZERS=1  only the normal build and its tests
#   KW_SKIP_FUZZ=1        no fuzzing
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh scripts/packages-build.txt scripts/packages-test.txt
build=${KW_TEST_BUILD_DIR:-build-test}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
log=$(mktemp)
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_TESTS=ON -DKW_BUILD_BENCH=ON \
         && cmake --build "$build" -j"$jobs"; } >"$log" 2>&1; then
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
ctest --test-dir "$build" --output-on-failure --no-tests=error -j4 --output-junit "$report"

# Older sanitizer runtimes cannot map their shadow memory when the kernel
# randomises addresses with more bits than they expect; without address
# randomisation they always can.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi

supp=$(pwd -P)/scripts/sanitizers

# sort_reports DIR USED: what the sanitizers wrote to DIR apart from reports
# are their notes of the suppressions they matched at a process's exit (TSan's
# "Matched N suppressions", LSan's "Suppressions used"). A file that holds
# only such notes is taken out of DIR, its counts added up into USED as lines
# "suppression matched: TYPE:PATTERN, N times in N processes"; any other file stays, a fault.
sort_reports() {
  local dir=$1 used=$2 f
  : >"$used.raw"
  for f in "$dir"/*; do
    [ -e "$f" ] || continue
    if awk '
        /^ThreadSanitizer: Matched [0-9]+ suppressions \(pid=[0-9]+\):$/ { tsan = 1; next }
        tsan && /^[0-9]+ [a-z_]+:/ { print $1 "\t" $2; next }
        /^-+$/ || /^$/ { tsan = 0; next }
        /^Suppressions used:$/ { lsan = 1; next }
        lsan && /^ *count +bytes +template$/ { next }
        lsan && /^ *[0-9]+ +[0-9]+ +[^ ]/ { print $1 "\tleak:" $3; next }
        { exit 1 }' "$f" >"$used.one"; then
      cat "$used.one" >>"$used.raw"
      rm -f "$f"
    fi
  done
  awk -F'\t' '{ n[$2] += $1; p[$2]++ } END { for (k in n) printf "suppression matched: %s, %d times in %d processes\n", k, n[k], p[k] }' \
    "$used.raw" | sort >"$used"
  rm -f "$used.raw" "$used.one"
}

# Builds the tests with the given sanitizers into `dir` and runs them; quiet
# unless the build or a test fails. Every report, also one from a child
# program (the window under Xvfb, a stand-in), goes to a file under
# <dir>/sanitizer-reports/, and any such file fails the run. The suppressions
# matched are left in <dir>/suppressions-used.txt for the summary, with the
# called_from_lib entries in effect (TSan counts no matches for those).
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
         && cmake --build "$dir" -j"$jobs"; } >"$log" 2>&1; then
    cat "$log" >&2; rm -f "$log"; return 1
  fi
  reports=$(realpath "$dir")/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  local failed=0 used asan_supp="" lsan_supp="" tsan_supp=""
  used=$(realpath "$dir")/suppressions-used.txt
  rm -f "$used"
  # The sanitizers split their options at blanks and colons: paths go in
  # quotes, so a checkout path with spaces holds.
  [ ! -f "$supp/asan.supp" ] || asan_supp=":suppressions='$supp/asan.supp'"
  [ ! -f "$supp/lsan.supp" ] || lsan_supp=":suppressions='$supp/lsan.supp'"
  [ ! -f "$supp/tsan.supp" ] || tsan_supp=":suppressions='$supp/tsan.supp'"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:log_path='$reports/asan'$asan_supp" \
  LSAN_OPTIONS="print_suppressions=1$lsan_supp" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path='$reports/ubsan'" \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:print_suppressions=1:log_path='$reports/tsan'$tsan_supp" \
    "${no_aslr[@]}" ctest --test-dir "$dir" --output-on-failure --no-tests=error -j4 --output-junit "$report" \
    >"$log" 2>&1 || failed=1
  sort_reports "$reports" "$used.matched"
  {
    case $sanitize in
      *thread*) [ -z "$tsan_supp" ] || sed -n 's/^called_from_lib:.*/suppression in effect: &, tsan.supp (no counts: TSan leaves that library'"'"'s own calls unwatched)/p' "$supp/tsan.supp" ;;
    esac
    cat "$used.matched"
  } >"$used"
  rm -f "$used.matched"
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
