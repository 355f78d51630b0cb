#!/usr/bin/env bash
# Installs what the window needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh scripts/packages-build.txt
log=$(mktemp)
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_TESTS=OFF && cmake --build build -j"$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2; exit 1
fi
rm -f "$log"
exec ./build/src/kestorwillow "$@"
