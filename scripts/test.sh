#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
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
ctest --test-dir "$build" --output-on-failure -j4
