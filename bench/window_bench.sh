#!/usr/bin/env bash
# The window's performance under Xvfb against a loopback hub (bench_hub),
# beside an empty SDL2 + OpenGL window measured in the same run.
#
# 1. Idle, in the states a user leaves the window in, each measured right
#    after the empty window: CPU over $KW_BENCH_IDLE_SECONDS (30) after 5 s
#    of start-up, peak and steady RSS. Goals: CPU at most 2x the empty
#    window's, steady RSS at most the empty window's + 40 MB. Beside each,
#    the floor: what the same polls cost here when made as cheaply as a
#    client can (request_floor), so a miss can be told from the polls' price.
#      clipboard  the clipboard's text box scrolled out of view (a pairing
#                 and one session push the card below the 960-point window)
#      chinese    Chinese notifications
#      prompt     the enable-receiving prompt open
#      inbox      30 sessions
#      large      a full hub: 200 sessions, 500 trusted devices, 10,000 files
#      long       the usual hub with 1 MiB texts: the pairing name, a session's
#                 sender and file name, a device name, a notification's title
#                 and text, the clipboard's source and text. Goal: the window
#                 at most 1 % of a core. long-pairing, long-sender, long-file,
#                 long-device, long-title, long-text, long-source and
#                 long-clipboard hold one of them each (only when named in
#                 KW_BENCH_ONLY).
# 2. A hub whose data changes on every poll, over $KW_BENCH_CHANGING_SECONDS
#    (180): CPU, RSS and the entries of the fonts' glyph tables (which the
#    window writes to the file KW_GLYPH_TABLES_FILE names) sampled every
#    10 s. Goals: at most 5 % of a core; CPU and RSS flat after the first
#    minute (CPU of the last minute at most 1.25x the second's + 0.1 %, RSS
#    grows by at most 2 MB); the tables hold the built glyphs and the baked
#    ones, nothing that grows with each update (entries less baked glyphs
#    the same in every sample).
# 3. Time from start to the first frame shown, median of $KW_BENCH_STARTS (5).
# 4. The CPU time of one frame with a large snapshot (frame_bench, no display).
# 5. CPU while the mouse moves over the window at 125 Hz (XTEST motion from
#    xdotool) for $KW_BENCH_MOTION_SECONDS (20), with the usual hub (a
#    pairing, two sessions, a clipboard text) and a full hub. Goals: at most
#    6 % of a core with the usual hub, 30 % with the full one.
# 6. Scrolling a 1 MiB text: a pairing and a notification of 1 MiB of
#    Chinese words from 20,000 characters (more than the glyph cache holds).
#    After $KW_BENCH_SCROLL_WAIT (15) s of start-up the wheel turns 30 notches
#    down over the text, $KW_BENCH_SCROLLS (3) times 10 s apart: frames shown
#    and the time of the last one within 5 s of the scroll, CPU over those
#    5 s and over the 5 s after them. Goal: at most 1 % of a core over the
#    5 s once settled. (long_text_settle_bench counts the frames that are
#    drawn and not shown, without a display.)
#
#   bash bench/window_bench.sh [build dir]     (default: build-test, built by scripts/test.sh)
#
# KW_BENCH_APP=<program> measures another build of the window (for example
# the one before a change) with this build's helpers. KW_BENCH_ONLY="clipboard
# changing" runs only those parts (state names, "changing", "start", "frame",
# "motion", "scroll").
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
idle_seconds=${KW_BENCH_IDLE_SECONDS:-30}
changing_seconds=${KW_BENCH_CHANGING_SECONDS:-180}
starts=${KW_BENCH_STARTS:-5}
motion_seconds=${KW_BENCH_MOTION_SECONDS:-20}
scroll_wait=${KW_BENCH_SCROLL_WAIT:-15}
scrolls=${KW_BENCH_SCROLLS:-3}
only=${KW_BENCH_ONLY:-"clipboard chinese prompt inbox large long changing start frame motion scroll"}
app="${KW_BENCH_APP:-$build/src/kestorwillow}"
empty="$build/bench/empty_sdl_window"
probe="$(realpath "$build/bench/libfirst_swap_probe.so")"
hub_bin="$build/bench/bench_hub"
floor_bin="$build/bench/request_floor"
frame_bench="$build/bench/frame_bench"
for f in "$app" "$empty" "$probe" "$hub_bin" "$floor_bin" "$frame_bench"; do
  [ -e "$f" ] || { echo "missing $f: build with -DKW_BUILD_BENCH=ON (bash scripts/test.sh)" >&2; exit 1; }
done
wanted() { [[ " $only " == *" $1 "* ]]; }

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

# hub STATE: (re)starts bench_hub in that state; sets $hub_url and $ls_port
# (the bridge's port, or 1 where nothing listens: no bridge).
hub_pid=""
hub() {
  if [ -n "$hub_pid" ]; then kill "$hub_pid" 2>/dev/null || true; wait "$hub_pid" 2>/dev/null || true; fi
  rm -f "$work/hub_url"
  "$hub_bin" "$1" > "$work/hub_url" &
  hub_pid=$!
  pids+=($hub_pid)
  for _ in $(seq 100); do [ "$(wc -l < "$work/hub_url")" -ge 2 ] && break; sleep 0.1; done
  hub_url=$(sed -n 1p "$work/hub_url")
  ls_port=$(sed -n 2p "$work/hub_url")
  [ "$ls_port" != 0 ] || ls_port=1
}

# CPU time in ns of each thread (run time from schedstat; the clock-tick
# totals of /proc/<pid>/stat are too coarse for a window that idles at a few
# ticks in 30 s). "tid ns" per line, sorted by tid.
thread_ns() { for t in /proc/$1/task/*; do echo "${t##*/} $(awk '{print $1}' "$t/schedstat" 2>/dev/null || echo 0)"; done | sort; }
# cpu_ns BEFORE AFTER [TID]: run time between two thread_ns snapshots, of
# all threads or of thread TID; a thread that started in between counts
# whole (one that ended is not counted).
cpu_ns() { join -a 2 -e 0 -o 0,1.2,2.2 "$1" "$2" | awk -v t="${3:-}" 't == "" || $1 == t {d += $3 - $2} END {print d + 0}'; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

# start NAME PROGRAM: starts it with the probe and a fresh home (so the
# prompt's state file is absent); sets $pid.
start() {
  rm -f "$work/$1.t0" "$work/$1.swap" "$work/$1.swaps"
  rm -rf "$work/home"
  mkdir -p "$work/home"
  (
    date +%s%N > "$work/$1.t0"
    exec env LD_PRELOAD="$probe" KW_FIRST_SWAP_FILE="$work/$1.swap" KW_SWAPS_FILE="$work/$1.swaps" \
      KW_GLYPH_TABLES_FILE="$work/$1.glyphs" \
      KESTORWILLOW_URL="$hub_url" KESTORWILLOW_LS_PORT="$ls_port" HOME="$work/home" \
      XDG_CONFIG_HOME="$work/home/config" "$2"
  ) &
  pid=$!
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; }

# idle NAME PROGRAM: prints "cpu_percent gui_thread_cpu_percent peak_kb
# steady_kb"; the GUI thread is the main one.
idle() {
  start "$1" "$2"
  sleep 5  # start-up, first polls
  thread_ns "$pid" > "$work/$1.ns0"
  sleep "$idle_seconds"
  thread_ns "$pid" > "$work/$1.ns1"
  local peak steady
  peak=$(status_kb "$pid" VmHWM)
  steady=$(status_kb "$pid" VmRSS)
  stop
  awk -v d="$(cpu_ns "$work/$1.ns0" "$work/$1.ns1")" -v g="$(cpu_ns "$work/$1.ns0" "$work/$1.ns1" "$pid")" \
    -v s="$idle_seconds" -v p="$peak" -v r="$steady" \
    'BEGIN { printf "%.3f %.3f %d %d\n", 100 * d / 1e9 / s, 100 * g / 1e9 / s, p, r }'
}

# first_frame_ms NAME PROGRAM: median of $starts starts.
first_frame_ms() {
  local times=()
  for _ in $(seq "$starts"); do
    start "$1" "$2"
    for _ in $(seq 200); do [ -s "$work/$1.swap" ] && break; sleep 0.05; done
    stop
    times+=($(( ($(cat "$work/$1.swap") - $(cat "$work/$1.t0")) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (starts + 1) / 2 ))p"
}

# mouse_motion X Y SECONDS: XTEST motion across the 600 x 600 square from
# (X, Y), 125 events a second; prints the rate reached. xdotool's own time
# per event, measured second by second, comes off its pause between events,
# and so does any lag behind the rate since the start.
mouse_motion() {
  local x0=$1 y0=$2 seconds=$3 pause=0.0065 sent=0 begun before now args i
  begun=$(date +%s%N)
  for _ in $(seq "$seconds"); do
    args=()
    for i in $(seq 0 124); do
      args+=(mousemove $((x0 + (sent + i) * 7 % 600)) $((y0 + (sent + i) * 3 % 600)) sleep "$pause")
    done
    before=$(date +%s%N)
    xdotool "${args[@]}"
    now=$(date +%s%N)
    sent=$((sent + 125))
    pause=$(awk -v p="$pause" -v took="$((now - before))" -v late="$(( (now - begun) - sent * 8000000 ))" \
      'BEGIN { own = took / 1e9 / 125 - p; p = 0.008 - own - late / 1e9 / 125
               if (p < 0) p = 0; if (p > 0.008) p = 0.008; printf "%.5f", p }')
  done
  now=$(date +%s%N)
  awk -v n="$sent" -v t="$((now - begun))" 'BEGIN { printf "%.1f\n", n / (t / 1e9) }'
}

# moving NAME PROGRAM: prints "cpu_percent gui_thread_cpu_percent events_per_second"
# over $motion_seconds of motion across the window, after 5 s of start-up.
moving() {
  start "$1" "$2"
  local wid rate X Y
  wid=$(xdotool search --sync --class kestorwillow | head -n 1)
  sleep 5
  eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y)=')"
  thread_ns "$pid" > "$work/$1.ns0"
  local t0 t1
  t0=$(date +%s%N)
  rate=$(mouse_motion $((X + 100)) $((Y + 200)) "$motion_seconds")
  t1=$(date +%s%N)
  thread_ns "$pid" > "$work/$1.ns1"
  stop
  awk -v d="$(cpu_ns "$work/$1.ns0" "$work/$1.ns1")" -v g="$(cpu_ns "$work/$1.ns0" "$work/$1.ns1" "$pid")" \
    -v t="$((t1 - t0))" -v r="$rate" 'BEGIN { printf "%.2f %.2f %s\n", 100 * d / t, 100 * g / t, r }'
}

cjk="no"
for f in /usr/share/fonts/google-noto-sans-cjk-ttc/NotoSansCJK-Regular.ttc \
         /usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc \
         /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc \
         /usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc; do
  [ -f "$f" ] && { cjk="yes ($f)"; break; }
done
echo "display $DISPLAY, window $app, idle ${idle_seconds} s, changing hub ${changing_seconds} s"
echo "CJK fallback font installed: $cjk"

states=()
for s in clipboard chinese prompt inbox large long long-pairing long-sender long-file long-device long-title \
  long-text long-source long-clipboard; do wanted "$s" && states+=("$s"); done
if [ ${#states[@]} -gt 0 ]; then
  echo
  echo "Idle, each state beside the empty window measured just before it. CPU in % of one core:"
  echo "the empty window (all threads), the window (all threads; its GUI thread alone; its workers,"
  echo "which poll the hub and the bridge over fresh loopback connections), and the ratios to the empty window."
  echo "floor: the same polls at the same pauses on raw sockets, with the fewest system calls and no parsing;"
  echo "floor ratio: (empty + floor) / empty, the least ratio a window making these polls can reach here."
  printf '%-10s %8s %8s %8s %8s %7s %5s %7s %5s %8s %6s | %9s %7s %8s %5s\n' state empty window "GUI" workers \
    ratio "<=2x" "GUI" "<=2x" floor ratio "empty RSS" RSS "peak RSS" "<=+40"
  for s in "${states[@]}"; do
    hub "$s"
    read -r e_cpu _ _ e_rss < <(idle empty "$empty")
    read -r k_cpu k_gui k_peak k_rss < <(idle window "$app")
    read -r f_cpu _ < <("$floor_bin" "$hub_url" "$ls_port" "$idle_seconds")
    awk -v s="$s" -v ec="$e_cpu" -v kc="$k_cpu" -v kg="$k_gui" -v er="$e_rss" -v kr="$k_rss" -v kp="$k_peak" \
      -v fc="$f_cpu" 'BEGIN {
      r = ec > 0 ? kc / ec : 0; rg = ec > 0 ? kg / ec : 0; rf = ec > 0 ? (ec + fc) / ec : 0
      printf "%-10s %7.3f%% %7.3f%% %7.3f%% %7.3f%% %6.1fx %5s %6.1fx %5s %7.3f%% %5.1fx | %6d MB %4d MB %5d MB %5s\n", s, ec, kc, kg,
        kc - kg, r, (r <= 2 ? "ok" : "MISS"), rg, (rg <= 2 ? "ok" : "MISS"), fc, rf,
        er / 1024, kr / 1024, kp / 1024, (kr - er <= 40 * 1024 ? "ok" : "MISS") }'
    case "$s" in
      long*) awk -v s="$s" -v kc="$k_cpu" 'BEGIN { printf "%-10s the window %.3f%% of a core (<= 1 %%: %s)\n", s, kc, (kc <= 1 ? "ok" : "MISS") }' ;;
    esac
  done
fi

if wanted changing; then
  echo
  echo "A hub whose data changes on every poll, ${changing_seconds} s (RSS every 10 s):"
  hub changing
  rm -f "$work/window.glyphs"
  start window "$app"
  sleep 5
  thread_ns "$pid" > "$work/changing.ns0"
  cp "$work/changing.ns0" "$work/changing.prev"
  rss=()
  cpus=()
  glyphs=()
  for _ in $(seq $((changing_seconds / 10))); do
    sleep 10
    rss+=("$(status_kb "$pid" VmRSS)")
    thread_ns "$pid" > "$work/changing.now"
    cpus+=("$(cpu_ns "$work/changing.prev" "$work/changing.now")")
    mv "$work/changing.now" "$work/changing.prev"
    glyphs+=("$(cat "$work/window.glyphs" 2>/dev/null | tr ' ' '/' || true)")
  done
  thread_ns "$pid" > "$work/changing.ns1"
  peak=$(status_kb "$pid" VmHWM)
  stop
  read -r cpu gui < <(awk -v d="$(cpu_ns "$work/changing.ns0" "$work/changing.ns1")" \
    -v g="$(cpu_ns "$work/changing.ns0" "$work/changing.ns1" "$pid")" -v s="$((changing_seconds / 10 * 10))" \
    'BEGIN { printf "%.2f %.2f\n", 100 * d / 1e9 / s, 100 * g / 1e9 / s }')
  paste <(printf '%s\n' "${rss[@]}") <(printf '%s\n' "${cpus[@]}") <(printf '%s\n' "${glyphs[@]}") |
    awk -v cpu="$cpu" -v gui="$gui" -v peak="$peak" '
    { r[NR] = $1; c[NR] = $2 / 1e9 / 10 * 100; split($3, g, "/"); t[NR] = g[1] + 0; b[NR] = g[2] + 0 }
    END {
      line = "RSS MB:"; for (i = 1; i <= NR; i++) line = line sprintf(" %d", r[i] / 1024); print line
      line = "CPU % per 10 s:"; for (i = 1; i <= NR; i++) line = line sprintf(" %.2f", c[i]); print line
      line = "glyph table entries (baked glyphs):"
      for (i = 1; i <= NR; i++) line = line sprintf(" %d (%d)", t[i], b[i]); print line
      at = NR >= 6 ? 6 : NR  # the sample at 65 s (5 s start-up, then every 10 s)
      max = r[at]; for (i = at; i <= NR; i++) if (r[i] > max) max = r[i]
      growth = (max - r[at]) / 1024
      printf "CPU %.2f%% of a core (<= 5 %%: %s), of it the GUI thread %.2f%%\n", cpu, (cpu <= 5 ? "ok" : "MISSED"), gui
      # the second minute (samples 7 to 12) against the last (the last 6)
      n2 = 0; s2 = 0; for (i = 7; i <= 12 && i <= NR; i++) { s2 += c[i]; n2++ }
      n3 = 0; s3 = 0; for (i = NR - 5; i <= NR; i++) if (i > 12) { s3 += c[i]; n3++ }
      if (n2 > 0 && n3 > 0) {
        m2 = s2 / n2; m3 = s3 / n3
        printf "CPU second minute %.2f%%, last minute %.2f%% (flat: %s)\n", m2, m3, (m3 <= 1.25 * m2 + 0.1 ? "ok" : "MISSED")
      }
      printf "RSS after the first minute %d MB, then +%.1f MB at most (<= 2 MB: %s); peak %d MB\n",
        r[at] / 1024, growth, (growth <= 2 ? "ok" : "MISSED"), peak / 1024
      lo = t[1] - b[1]; hi = lo; for (i = 1; i <= NR; i++) { e = t[i] - b[i]; if (e < lo) lo = e; if (e > hi) hi = e }
      printf "glyph table entries besides the baked glyphs: %d to %d (the same throughout: %s)\n",
        lo, hi, (t[NR] == 0 ? "not reported" : (lo == hi ? "ok" : "MISSED")) }'
fi

if wanted start; then
  hub small
  e_ff=$(first_frame_ms empty "$empty")
  k_ff=$(first_frame_ms window "$app")
  echo
  printf 'Start to first frame (median of %d): empty window %d ms, window %d ms\n' "$starts" "$e_ff" "$k_ff"
fi

if wanted frame; then
  echo
  echo "One frame with 200 sessions, 500 trusted devices, 10,000 files (no display):"
  "$frame_bench" --benchmark_min_time=2 2>/dev/null | grep -E '^BM_|^Benchmark|^-'
fi

if wanted motion; then
  echo
  echo "The mouse moving over the window at 125 Hz for ${motion_seconds} s (XTEST motion). CPU in % of one core:"
  printf '%-8s %8s %8s %10s %6s %5s\n' hub window GUI "events/s" goal met
  for s in usual large; do
    hub "$s"
    read -r m_cpu m_gui m_rate < <(moving "motion-$s" "$app")
    goal=6; [ "$s" = large ] && goal=30
    awk -v s="$s" -v c="$m_cpu" -v g="$m_gui" -v r="$m_rate" -v goal="$goal" 'BEGIN {
      printf "%-8s %7.2f%% %7.2f%% %10.1f %5d%% %5s\n", s, c, g, r, goal, (c <= goal ? "ok" : "MISS") }'
  done
fi

if wanted scroll; then
  echo
  echo "Scrolling a 1 MiB Chinese text, 30 wheel notches at a time. CPU in % of one core:"
  printf '%-7s %7s %9s %9s %8s %9s %8s %5s\n' scroll shown "last ms" "5 s" GUI "next 5 s" GUI "<=1%"
  hub chinese-text
  start scroll "$app"
  wid=$(xdotool search --sync --class kestorwillow | head -n 1)
  sleep "$scroll_wait"
  eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 3 / 4))
  sleep 2
  for i in $(seq "$scrolls"); do
    read -r swaps0 _ < "$work/scroll.swaps"
    thread_ns "$pid" > "$work/scroll.ns0"
    t0=$(date +%s%N)
    xdotool click --repeat 30 --delay 4 5
    sleep 5
    thread_ns "$pid" > "$work/scroll.ns1"
    read -r swaps1 last1 < "$work/scroll.swaps"
    t1=$(date +%s%N)
    sleep 5
    thread_ns "$pid" > "$work/scroll.ns2"
    t2=$(date +%s%N)
    awk -v i="$i" -v n="$((swaps1 - swaps0))" -v last="$(( (last1 - t0) / 1000000 ))" \
      -v d1="$(cpu_ns "$work/scroll.ns0" "$work/scroll.ns1")" -v g1="$(cpu_ns "$work/scroll.ns0" "$work/scroll.ns1" "$pid")" \
      -v d2="$(cpu_ns "$work/scroll.ns1" "$work/scroll.ns2")" -v g2="$(cpu_ns "$work/scroll.ns1" "$work/scroll.ns2" "$pid")" \
      -v s1="$((t1 - t0))" -v s2="$((t2 - t1))" 'BEGIN {
      c2 = 100 * d2 / s2
      printf "%-7d %7d %9d %8.2f%% %7.2f%% %8.2f%% %7.2f%% %5s\n", i, n, last, 100 * d1 / s1, 100 * g1 / s1, c2,
        100 * g2 / s2, (c2 <= 1 ? "ok" : "MISS") }'
    sleep 2
  done
  stop
fi
