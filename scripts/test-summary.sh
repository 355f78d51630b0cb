#!/usr/bin/env bash
# Prints the closing summary of scripts/test.sh: for each test stage the
# tests passed, failed and skipped (from ctest's JUnit report), each skipped
# test with the reason it gave, each test ctest could not start (a missing
# executable or required file) with ctest's reason, the fuzz executions per
# target, and last the totals on a line of their own:
# "total: N passed, N failed, N skipped". Under a stage run with sanitizers,
# the suppressions used: suppressions-used.txt beside its JUnit report
# (scripts/test.sh writes it), or "none".
# Skipped tests are not counted as passed; a test that could not start counts
# as failed; each fuzz target counts as one test; a stage that started but
# left no report, or a report of no test, counts as one failure.
#
#   bash scripts/test-summary.sh STAGE=JUNIT... [fuzz=SUMMARY]
#   STAGE=-REASON   a stage that was not run
#   STAGE=!REASON   a stage that failed outside its tests (counted as one failure)
set -euo pipefail

# Prints "passed failed skipped unstarted", then one line "skipped NAME: REASON" per
# skipped test and "could not start NAME: REASON" per test ctest did not
# start. ctest writes status="notrun" both for a skip (its <skipped> message
# names the skip return code or skip pattern) and for a test it could not
# start ("Unable to find executable", "Required Files Missing", ...); only the
# first is a skip. A skip's reason is the line after gtest's "...: Skipped",
# else the last line the test printed (a test skipped by its skip pattern).
junit_counts() {
  awk '
    function unxml(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "'\''", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    function close_case() {
      if (open && kind == "notrun") {
        # ctest said nothing about why: not a skip it knows of.
        kind = "unstarted"; failed++; unstarted++
      }
      if (open && kind == "skipped")
        lines[++count] = "skipped " name ": " unxml(reason != "" ? reason : last)
      if (open && kind == "unstarted")
        lines[++count] = "could not start " name ": " unxml(last != "" ? last : message)
      open = 0
    }
    /<testcase / {
      close_case()
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      status = $0; sub(/.* status="/, "", status); sub(/".*/, "", status)
      open = 1; reason = ""; last = ""; message = ""; after_skip = 0
      if (status == "run") { passed++; kind = "passed" }
      else if (status == "fail") { failed++; kind = "failed" }
      else if (status == "notrun") kind = "notrun"  # decided by its <skipped> message
      else { skipped_count++; kind = "skipped" }   # "disabled"
      next
    }
    open && kind == "notrun" && /^[ \t]*<skipped / {
      message = $0; sub(/.*<skipped message="/, "", message); sub(/".*/, "", message)
      if (message ~ /^SKIP_RETURN_CODE=/ || message == "SKIP_REGULAR_EXPRESSION_MATCHED") {
        skipped_count++; kind = "skipped"
      } else {
        failed++; unstarted++; kind = "unstarted"
      }
      next
    }
    open && (kind == "skipped" || kind == "unstarted" || kind == "notrun") {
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
      print passed + 0, failed + 0, skipped_count + 0, unstarted + 0
      for (i = 1; i <= count; i++) print lines[i]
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
      if [ "$rc" != rc=0 ]; then total_failed=$((total_failed + 1)); state="FAILED ($rc)"
      elif [ "$runs" = 0 ]; then total_failed=$((total_failed + 1)); state="FAILED (no executions)"
      else total_passed=$((total_passed + 1)); state=ok; fi
      printf 'fuzz %-22s %12s executions  %s\n' "$target" "$runs" "$state"
    done <"$file"
    continue
  fi
  {
    read -r passed failed skipped unstarted
    unstarted_note=""
    [ "$unstarted" = 0 ] || unstarted_note=" ($unstarted could not start)"
    printf '%-14s %d passed, %d failed%s, %d skipped\n' "$label:" "$passed" "$failed" "$unstarted_note" "$skipped"
    if [ $((passed + failed + skipped)) = 0 ]; then
      echo "  failed: its report holds no test"
      failed=1
    fi
    while IFS= read -r line; do printf '  %s\n' "$line"; done
  } < <(junit_counts "$file")
  used=$(dirname "$file")/suppressions-used.txt
  if [ -f "$used" ]; then
    if [ -s "$used" ]; then
      while IFS= read -r line; do printf '  %s\n' "$line"; done <"$used"
    else
      printf '  suppressions: none in effect, none matched\n'
    fi
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
done
if [ "$ran" = 1 ]; then
  echo "total: $total_passed passed, $total_failed failed, $total_skipped skipped"
fi
