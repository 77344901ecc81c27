#!/usr/bin/env bash
# Types into the real program from outside, beside a bare QTextEdit program showing the
# same 1 MiB text (velumark_bare_qt editor: Qt Widgets only, the editor's fonts, size and
# line height): both under Xvfb, the keys sent by xdotool through the X server as a
# keyboard sends them, at the end of the page's last (long) paragraph. Measured per run:
# the CPU time per key, user + system from /proc/<pid>/stat, from the first key to two
# seconds after the last (so the real program's coalesced saves are counted), and the
# resident memory when ready and after the keys. The two programs take turns, run by
# run; the figures are medians.
#
#   bench/outside/typing.sh [build folder]     (default build/)
#   KEYS=300 RATE=10 RUNS=3                    keys per run, keys a second, runs per program
#   VELUMARK_PROGRAM=<path>                    another build of the program (default: the
#                                              build folder's src/velumark)
#
# Needs xvfb, xdotool, dbus and gnome-keyring (scripts/install-deps installs them). The
# real program runs signed in on a seeded data folder, inside a private D-Bus session with
# its own keyring and in a network namespace of its own (offline: it asks no service).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
keys=${KEYS:-300}
rate=${RATE:-10}
runs=${RUNS:-3}
program=${VELUMARK_PROGRAM:-$build/src/velumark}

if [ -z "${VELUMARK_TYPING_INNER:-}" ]; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velumark-ccache} CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=1
  cmake --build "$build" -j "${VELUMARK_JOBS:-4}" --target velumark velumark_bare_qt velumark_seed_page >/dev/null
  echo "load before: $(uptime)"
  # Offline and private: a network namespace with no route out, a D-Bus session and
  # keyring of its own.
  VELUMARK_TYPING_INNER=1 exec unshare --net -- \
    "$here/tests/support/run_with_secret_service.sh" bash "$0" "$build"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velumark-typing.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- the display ---------------------------------------------------------------------
display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }

# --- the text: 1 MiB of paragraphs of about 11,000 characters, marks in every sentence ---
sentence='The **storm** broke over the #harbour and ~~nobody~~ everyone ran for the boats; 雨下得很大，港口里一片混乱。 ![map](https://img.example/harbour-map.png) Then all was quiet again. '
paragraph=
while [ ${#paragraph} -lt 11000 ]; do paragraph+=$sentence; done
text=$scratch/page.txt
# The page ends inside a long paragraph (a cut character is dropped by iconv).
# (yes ends on a broken pipe; iconv -c reports what it dropped.)
(set +o pipefail; yes "$paragraph"$'\n' | head -c 1048576 | iconv -c -f UTF-8 -t UTF-8 >"$text") || true
[ -s "$text" ] || { echo "could not write the text" >&2; exit 1; }
echo "text: $(wc -c <"$text") bytes, $(wc -m <"$text") characters"

# --- the real program's data ---------------------------------------------------------
"$build/bench/velumark_seed_page" "$scratch/seeded" "$text"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# Waits until the process has used no CPU for one second (at most 60 s).
wait_idle() {
  local pid=$1 last now quiet=0
  last=$(cpu_ticks "$pid")
  for _ in $(seq 240); do
    sleep 0.25
    now=$(cpu_ticks "$pid")
    if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
    [ $quiet -ge 4 ] && return 0
  done
  return 0
}
window_of() {
  local pid=$1 wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The keys: words of five letters and a space.
typed=
while [ ${#typed} -lt "$keys" ]; do typed+="asdfg "; done
typed=${typed:0:$keys}
delay=$((1000 / rate))
tck=$(getconf CLK_TCK)

declare -A cpu ready after
# run <side> <index>: starts the program, types, records, stops it.
run() {
  local side=$1 i=$2 pid wid c0 c1
  if [ "$side" = velumark ]; then
    rm -rf "$scratch/data"
    cp -a "$scratch/seeded" "$scratch/data"
    VELUMARK_DATA_DIR=$scratch/data "$program" >"$scratch/$side-$i.log" 2>&1 &
  else
    "$build/bench/velumark_bare_qt" editor "$text" >"$scratch/$side-$i.log" 2>&1 &
  fi
  pid=$!
  pids+=("$pid")
  wid=$(window_of "$pid") || { echo "$side: no window" >&2; cat "$scratch/$side-$i.log" >&2; exit 1; }
  # The same window size for both, filling the screen.
  xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 800
  wait_idle "$pid"
  timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool key ctrl+End
  wait_idle "$pid"
  ready[$side,$i]=$(rss_mb "$pid")
  c0=$(cpu_ticks "$pid")
  xdotool type --delay "$delay" "$typed"
  sleep 2
  c1=$(cpu_ticks "$pid")
  after[$side,$i]=$(rss_mb "$pid")
  cpu[$side,$i]=$(awk -v t=$((c1 - c0)) -v k="$keys" -v hz="$tck" 'BEGIN {printf "%.2f", t * 1000 / hz / k}')
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # A run that showed another screen than the page (the sign-in) typed into nothing that
  # counts: it says so and the whole measurement fails.
  if [ "$side" = velumark ] && { ! grep -q 'first route /writing' "$scratch/$side-$i.log" ||
      grep -q 'route /login' "$scratch/$side-$i.log"; }; then
    echo "velumark run $i: the writing screen was not shown; nothing was measured" >&2
    cat "$scratch/$side-$i.log" >&2
    exit 1
  fi
  printf '  run %d %-8s  %6s ms CPU per key   RSS ready %6s MB, after %d keys %6s MB\n' \
    "$i" "$side" "${cpu[$side,$i]}" "${ready[$side,$i]}" "$keys" "${after[$side,$i]}"
}

# The seeded sign-in sits where an earlier version kept it; the first start moves it
# into the data folder (and out of the old place), so every measured run starts from the
# folder as that first start left it, signed in.
cp -a "$scratch/seeded" "$scratch/data"
VELUMARK_DATA_DIR=$scratch/data "$program" >"$scratch/first.log" 2>&1 &
first=$!
pids+=("$first")
window_of "$first" >/dev/null || { echo "velumark: no window" >&2; cat "$scratch/first.log" >&2; exit 1; }
wait_idle "$first"
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
rm -rf "$scratch/seeded"
mv "$scratch/data" "$scratch/seeded"

echo "typing $keys keys at $rate a second, $runs runs each, taking turns:"
for i in $(seq 1 "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then run bare "$i"; run velumark "$i"; else run velumark "$i"; run bare "$i"; fi
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
collect() { local -n table=$1; local side=$2 out=(); for i in $(seq 1 "$runs"); do out+=("${table[$side,$i]}"); done; median "${out[@]}"; }
bare_cpu=$(collect cpu bare); app_cpu=$(collect cpu velumark)
echo "medians:"
echo "  CPU per key: bare $bare_cpu ms, Velumark $app_cpu ms, ratio $(awk -v a="$app_cpu" -v b="$bare_cpu" 'BEGIN {printf "%.2f", a / b}') (target <= 1.50, saves counted)"
echo "  RSS ready: bare $(collect ready bare) MB, Velumark $(collect ready velumark) MB"
echo "  RSS after $keys keys: bare $(collect after bare) MB, Velumark $(collect after velumark) MB (target < 100 MB)"
echo "load after: $(uptime)"
