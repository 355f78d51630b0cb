#!/usr/bin/env bash
# Redraws assets/brand.png from assets/make_brand.cpp. The PNG is committed, so
# only a change to the artwork needs this.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 $(pkg-config --cflags imgui) assets/make_brand.cpp -lstb -o "$tmp/make_brand"
"$tmp/make_brand" assets/brand.png
