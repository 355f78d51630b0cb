#!/usr/bin/env bash
# Installs the Debian packages named in the given list files, only when one is
# missing, so a second run does nothing. Quiet unless something fails.
set -euo pipefail
pkgs=$(grep -hv '^\s*#' "$@" | tr -s ' \n' ' ')
missing=()
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log=$(mktemp)
if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "installing packages failed: ${missing[*]}" >&2
  exit 1
fi
rm -f "$log"
