#!/usr/bin/env bash
# scripts/check-packages.sh in a Makefile build with thousands of compiler
# dependency files: it finds them (a search that stops at the first one must
# not be taken for "none"), and goes on to the next source, here missing.
#   bash many_dependency_files_test.sh SCRIPTS_DIR
set -euo pipefail
scripts=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build="$tmp/build"
mkdir -p "$build/src/CMakeFiles/many.dir"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nCMAKE_GENERATOR:INTERNAL=Unix Makefiles\n' "$tmp" >"$build/CMakeCache.txt"
printf '#!/bin/sh\n' >"$build/src/program" && chmod +x "$build/src/program"
long=$(printf 'a%.0s' {1..120})
for i in $(seq 1 4000); do : >"$build/src/CMakeFiles/many.dir/$long-$i.cpp.o.d"; done
if out=$(bash "$scripts/check-packages.sh" "$build" 2>&1); then
  echo "FAIL: the check passed without link lines"; exit 1
fi
case $out in
  *"found no link lines (link.txt)"*) echo "ok: $out" ;;
  *) echo "FAIL: $out"; exit 1 ;;
esac
