#!/usr/bin/env bash
# The window's performance under Xvfb against a loopback hub, beside an empty
# SDL2 + OpenGL window measured in the same run: idle CPU over 30 s, peak and
# steady RSS, time from start to the first frame shown; then the CPU time of
# one frame with a large snapshot (frame_bench, no display).
#
#   bash bench/window_bench.sh [build dir]     (default: build-test, built by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
idle_seconds=${KW_BENCH_IDLE_SECONDS:-30}
starts=${KW_BENCH_STARTS:-5}
app="$build/src/kestorwillow"
empty="$build/bench/empty_sdl_window"
probe="$(realpath "$build/bench/libfirst_swap_probe.so")"
hub_bin="$build/bench/bench_hub"
frame_bench="$build/bench/frame_bench"
for f in "$app" "$empty" "$probe" "$hub_bin" "$frame_bench"; do
  [ -e "$f" ] || { echo "missing $f: build with -DKW_BUILD_BENCH=ON (bash scripts/test.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server; -displayfd writes its display number once it is ready.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n ' < "$work/display")"
unset WAYLAND_DISPLAY

"$hub_bin" > "$work/hub_url" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/hub_url" ] && break; sleep 0.1; done
hub_url=$(head -1 "$work/hub_url")
mkdir -p "$work/home"

# CPU time in ns of each thread (run time from schedstat; the clock-tick
# totals of /proc/<pid>/stat are too coarse for a window that idles at a few
# ticks in 30 s). "tid ns" per line, sorted by tid.
thread_ns() { for t in /proc/$1/task/*; do echo "${t##*/} $(awk '{print $1}' "$t/schedstat")"; done | sort; }
# cpu_ns BEFORE AFTER: run time between two thread_ns snapshots; a thread
# that started in between counts whole.
cpu_ns() { join -a 2 -e 0 -o 0,1.2,2.2 "$1" "$2" | awk '{d += $3 - $2} END {print d}'; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

# start NAME PROGRAM: starts it with the probe; sets $pid.
start() {
  rm -f "$work/$1.t0" "$work/$1.swap"
  (
    date +%s%N > "$work/$1.t0"
    exec env LD_PRELOAD="$probe" KW_FIRST_SWAP_FILE="$work/$1.swap" \
      KESTORWILLOW_URL="$hub_url" KESTORWILLOW_LS_PORT=1 HOME="$work/home" \
      XDG_CONFIG_HOME="$work/home/config" "$2"
  ) &
  pid=$!
}

# first_frame_ms NAME PROGRAM: median of $starts starts.
first_frame_ms() {
  local times=()
  for _ in $(seq "$starts"); do
    start "$1" "$2"
    for _ in $(seq 200); do [ -s "$work/$1.swap" ] && break; sleep 0.05; done
    kill "$pid"; wait "$pid" 2>/dev/null || true
    times+=($(( ($(cat "$work/$1.swap") - $(cat "$work/$1.t0")) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (starts + 1) / 2 ))p"
}

# idle NAME PROGRAM: prints "cpu_percent peak_kb steady_kb".
idle() {
  start "$1" "$2"
  sleep 5  # start-up, first polls
  thread_ns "$pid" > "$work/$1.ns0"
  sleep "$idle_seconds"
  thread_ns "$pid" > "$work/$1.ns1"
  local peak steady
  peak=$(status_kb "$pid" VmHWM)
  steady=$(status_kb "$pid" VmRSS)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v d="$(cpu_ns "$work/$1.ns0" "$work/$1.ns1")" -v s="$idle_seconds" -v p="$peak" -v r="$steady" \
    'BEGIN { printf "%.3f %d %d\n", 100 * d / 1e9 / s, p, r }'
}

echo "display $DISPLAY, hub $hub_url, idle ${idle_seconds}s, first frame: median of $starts starts"
read -r e_cpu e_peak e_rss < <(idle empty "$empty")
read -r k_cpu k_peak k_rss < <(idle window "$app")
e_ff=$(first_frame_ms empty "$empty")
k_ff=$(first_frame_ms window "$app")

cjk="no"
for f in /usr/share/fonts/google-noto-sans-cjk-ttc/NotoSansCJK-Regular.ttc \
         /usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc \
         /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc \
         /usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc; do
  [ -f "$f" ] && { cjk="yes ($f)"; break; }
done

printf '\n%-28s %14s %14s %14s\n' "" "empty window" "KestorWillow" "difference"
printf '%-28s %13s%% %13s%% %14s\n' "idle CPU (${idle_seconds} s)" "$e_cpu" "$k_cpu" \
  "$(awk -v a="$e_cpu" -v b="$k_cpu" 'BEGIN { printf "%+.3f pts", b - a }')"
printf '%-28s %11d MB %11d MB %+11d MB\n' "peak RSS" $((e_peak / 1024)) $((k_peak / 1024)) $(((k_peak - e_peak) / 1024))
printf '%-28s %11d MB %11d MB %+11d MB\n' "steady RSS" $((e_rss / 1024)) $((k_rss / 1024)) $(((k_rss - e_rss) / 1024))
printf '%-28s %11d ms %11d ms %13s\n' "start to first frame" "$e_ff" "$k_ff" \
  "$(awk -v a="$e_ff" -v b="$k_ff" 'BEGIN { printf "x%.2f", (a > 0 ? b / a : 0) }')"
echo "CJK fallback font installed: $cjk"
echo
echo "One frame with 200 sessions, 500 trusted devices, 10,000 files (no display):"
"$frame_bench" --benchmark_min_time=2 2>/dev/null | grep -E '^BM_|^Benchmark|^-'
