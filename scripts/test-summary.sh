#!/usr/bin/env bash
# Prints the closing summary of scripts/test.sh: for each test stage the
# tests passed, failed and skipped (from ctest's JUnit report), each skipped
# test with the reason it gave, the fuzz executions per target, and last the
# totals on a line of their own: "total: N passed, N failed, N skipped".
# Skipped tests are not counted as passed; each fuzz target counts as one
# test; a stage that started but left no report counts as one failure.
#
#   bash scripts/test-summary.sh STAGE=JUNIT... [fuzz=SUMMARY]
#   STAGE=-REASON   a stage that was not run
#   STAGE=!REASON   a stage that failed outside its tests (counted as one failure)
set -euo pipefail

# Prints "passed failed skipped", then one line "NAME: REASON" per skipped
# test. The reason is the line after gtest's "...: Skipped", else the last
# line the test printed (a test skipped by its ctest skip pattern).
junit_counts() {
  awk '
    function unxml(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "'\''", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    function close_case() {
      if (open && skipped) reasons[++count] = name ": " unxml(reason != "" ? reason : last)
      open = 0
    }
    /<testcase / {
      close_case()
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      status = $0; sub(/.* status="/, "", status); sub(/".*/, "", status)
      if (status == "run") passed++
      else if (status == "fail") failed++
      else skipped_count++
      open = 1; skipped = status != "run" && status != "fail"
      reason = ""; last = ""; after_skip = 0
      next
    }
    open && skipped {
      line = $0
      if (line ~ /<\/testcase>/) { close_case(); next }
      if (line ~ /^[ \t]*<skipped /) next
      sub(/^[ \t]*<system-out>/, "", line); sub(/<\/system-out>.*/, "", line)
      if (after_skip && reason == "") reason = line
      after_skip = line ~ /: Skipped$/
      if (line ~ /[^ \t]/) last = line
    }
    END {
      close_case()
      print passed + 0, failed + 0, skipped_count + 0
      for (i = 1; i <= count; i++) print reasons[i]
    }' "$1"
}

total_passed=0 total_failed=0 total_skipped=0
ran=0
echo "== summary"
for arg in "$@"; do
  label=${arg%%=*} file=${arg#*=}
  case $file in
    -*) printf '%-14s not run%s\n' "$label:" "${file#-}"; continue ;;
    '!'*) printf '%-14s failed: %s\n' "$label:" "${file#!}"; total_failed=$((total_failed + 1)); continue ;;
  esac
  ran=1
  if [ ! -s "$file" ]; then
    printf '%-14s failed before it could report (see above)\n' "$label:"
    total_failed=$((total_failed + 1))
    continue
  fi
  if [ "$label" = fuzz ]; then
    while read -r target runs _ rc; do
      if [ "$target" = total ]; then printf 'fuzz: %s executions in all\n' "$runs"; continue; fi
      if [ "$rc" = rc=0 ]; then total_passed=$((total_passed + 1)); state=ok
      else total_failed=$((total_failed + 1)); state="FAILED ($rc)"; fi
      printf 'fuzz %-22s %12s executions  %s\n' "$target" "$runs" "$state"
    done <"$file"
    continue
  fi
  {
    read -r passed failed skipped
    printf '%-14s %d passed, %d failed, %d skipped\n' "$label:" "$passed" "$failed" "$skipped"
    while IFS= read -r line; do printf '  skipped %s\n' "$line"; done
  } < <(junit_counts "$file")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
done
if [ "$ran" = 1 ]; then
  echo "total: $total_passed passed, $total_failed failed, $total_skipped skipped"
fi
