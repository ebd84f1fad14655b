#!/usr/bin/env bash
# The window's pass against the console runner's, for figures rather than a
# test (no part of ctest): on generated jails of a few sizes, each pass on a
# freshly loaded jail on its own stand-in, the Qt window under Xvfb clicked
# with xdotool and timed from the click until the completion box maps, the
# Linux runner timed as a whole process; with the Windows build, the Win32
# window under wine timed the same way by window_driver.exe and the Windows
# runner under wine as a whole process. The cases take turns in every round,
# so a busy machine slows them alike. Prints the median and range of each
# case and the window's time over its runner's.
#
# usage: scripts/window-bench.sh [--runs N] [--toolkits "qt wine"] [--shots DIR]
#                                [--profile DIR] [CONTAINERS...]
#   CONTAINERS: jail sizes (default 1000 3000), four containers a location.
#   --shots DIR: a picture of each window part-way through its first pass
#     (DIR/qt-window-N.png, DIR/win32-window-N.png), taken at 40% of the
#     runner's time.
#   --profile DIR: `perf record` of the Qt window's first pass of each size
#     (DIR/qt-window-N.perf.data, and its report by symbol in .txt).
#   Needs build (window, runner, stand-in, jailgen) and, for wine,
#   build-windows (window, runner, window_driver); runs itself under
#   xvfb-run when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi

runs=3 toolkits='qt wine' shots='' profile=''
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --toolkits) toolkits=$2; shift 2 ;;
    --shots) shots=$(realpath "$2"); shift 2 ;;
    --profile) profile=$(realpath "$2"); shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
sizes=(1000 3000)
[[ $# -eq 0 ]] || sizes=("$@")

standin=$(realpath build/standin/server/sqlserver-standin)
jailgen=$(realpath build/standin/jailgen/jailgen)
qt_window=$(realpath build/app/synch-property-locations)
qt_runner=$(realpath build/app/synch-property-locations-run)
tools=("$standin" "$jailgen" "$qt_window" "$qt_runner")
if [[ $toolkits == *wine* ]]; then
  win_window=$(realpath build-windows/app/synch-property-locations.exe)
  win_runner=$(realpath build-windows/app/synch-property-locations-run.exe)
  driver=$(realpath build-windows/tests/wine/window_driver.exe)
  wine_run=$(realpath cmake/wine-run.sh)
  tools+=("$win_window" "$win_runner" "$driver")
fi
for tool in "${tools[@]}"; do
  [[ -x $tool ]] || { echo "missing $tool: build it first" >&2; exit 1; }
done
for program in xdotool xev tsql; do
  command -v "$program" >/dev/null || { echo "missing $program" >&2; exit 1; }
done
[[ ! -e /Vantor.Cfg/Vantor.ini ]] || { echo "this machine has /Vantor.Cfg/Vantor.ini" >&2; exit 1; }

work=$(mktemp -d /tmp/window-bench.XXXXXX)
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  if [[ -n ${wineserver:-} ]]; then "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8

if [[ $toolkits == *wine* ]]; then
  # A prefix of its own, as tests/wine/window_under_wine.sh explains; no
  # window manager on Xvfb, so wine is told not to wait for one.
  export WINEPREFIX=$work/prefix
  wineserver=$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")/wineserver
  "$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
fi

# A site under `work`/$1 with `program` in it and a Vantor.ini naming a new
# stand-in loaded with the jail of `size` containers; sets `site_program`.
site_for() {
  local dir=$work/$1 program=$2
  rm -rf "$dir"
  mkdir -p "$dir/data" "$dir/Apps/VANTOR.APP/Jail" "$dir/Apps/Vantor.Cfg"
  cp "$program" "$dir/Apps/VANTOR.APP/Jail/"
  site_program=$dir/Apps/VANTOR.APP/Jail/$(basename "$program")
  "$standin" --data "$dir/data" >"$dir/standin.out" 2>&1 &
  pids+=($!)
  local port=''
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/standin.out")
    [[ -n $port ]] && break
    sleep 0.1
  done
  [[ -n $port ]] || fail "the stand-in for $1 did not start"
  { cat "$work/jail.$size.sql"
    printf 'USE VANTOR\nGO\nUPDATE ConnectLib SET ConnString = %s WHERE ProgramID = %s\nGO\n' \
      "'Data Source=127.0.0.1;Port=$port;Initial Catalog=JAIL;User ID=sa'" "'JAIL'"
  } | tsql -H 127.0.0.1 -p "$port" -U sa -P '' >"$dir/load.out" 2>&1 || fail "loading the jail"
  printf '[DataProvider]\r\nConnStr=Data Source=127.0.0.1;Port=%s;Initial Catalog=VANTOR;User ID=sa\r\n' \
    "$port" >"$dir/Apps/Vantor.Cfg/Vantor.ini"
}

# Ends the stand-in started last.
stop_standin() {
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
}

now() { date +%s.%N; }
ms_since() { echo "($(now) - $1) * 1000" | bc; }

# Prints the milliseconds of a whole run of the runner at `site_program`.
time_linux_runner() {
  local started
  started=$(now)
  (cd "$(dirname "$site_program")" && "$site_program" >/dev/null 2>"$work/runner.err") ||
    fail "the Linux runner: $(cat "$work/runner.err")"
  ms_since "$started"
}

time_wine_runner() {
  local out
  out=$(cd "$(dirname "$site_program")" &&
    "$wine_run" "$driver" startup "Z:${site_program//\//\\}" 2>&1 | tr -d '\r')
  [[ $out == *"exit 0"* ]] || fail "the Windows runner: $out"
  sed -n 's/^startup: none shown [0-9.]* ms, ended \([0-9.]*\) ms.*/\1/p' <<<"$out"
}

# The Qt window: shown, clicked, timed until the next top-level window maps
# (the completion box), which xev reports as it happens. $1: a picture to
# take after $2 ms; $3: a perf profile to record.
time_qt_window() {
  local shot=${1:-} shot_after=${2:-0} perf_out=${3:-}
  (cd "$(dirname "$site_program")" && exec env QT_QPA_PLATFORM=xcb "$site_program") \
    >"$work/window.out" 2>&1 &
  local window_pid=$! window=''
  pids+=($window_pid)
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$window_pid" --name 'Compatible' 2>/dev/null | head -1) &&
      [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || fail "the Qt window did not show: $(cat "$work/window.out")"
  sleep 0.5
  local perf_pid=''
  if [[ -n $perf_out ]]; then
    perf record -g -o "$perf_out" -p "$window_pid" 2>"$work/perf.err" >/dev/null &
    perf_pid=$!
    sleep 1
  fi
  coproc MAPS { exec stdbuf -oL xev -root -event substructure; }
  local maps_pid=$MAPS_PID
  sleep 0.3
  xdotool mousemove --window "$window" 254 82
  local started
  started=$(now)
  xdotool click 1
  local shot_pid=''
  if [[ -n $shot ]]; then
    (sleep "$(echo "$shot_after / 1000" | bc -l)"; import -window root png:- |
       convert - -trim +repage "$shot") &
    shot_pid=$!
  fi
  local line
  while read -r line <&"${MAPS[0]}"; do
    [[ $line == MapNotify* ]] && break
  done
  local elapsed
  elapsed=$(ms_since "$started")
  kill "$maps_pid" 2>/dev/null || true
  wait "$maps_pid" 2>/dev/null || true
  if [[ -n $perf_pid ]]; then
    kill -INT "$perf_pid"
    wait "$perf_pid" 2>/dev/null || true
    perf report -i "$perf_out" --no-children --sort dso,symbol --stdio 2>/dev/null |
      head -120 >"${perf_out%.perf.data}.txt"
  fi
  [[ -z $shot_pid ]] || wait "$shot_pid"
  local box
  box=$(xdotool search --onlyvisible --pid "$window_pid" --name '^Synch Property Locations$' | head -1)
  [[ -n $box ]] || fail "no completion box"
  kill "$window_pid"
  wait "$window_pid" 2>/dev/null || true
  unset 'pids[-1]'
  echo "$elapsed"
}

time_wine_window() {
  local shot=${1:-} shot_after=${2:-0} out shot_pid=''
  if [[ -n $shot ]]; then
    # Wine's start-up comes before the click; about this long.
    (sleep "$(echo "$shot_after / 1000 + 1.5" | bc -l)"; import -window root png:- |
       convert - -trim +repage "$shot") &
    shot_pid=$!
  fi
  out=$(cd "$(dirname "$site_program")" &&
    "$wine_run" "$driver" pass-time "Z:${site_program//\//\\}" 2>&1 | tr -d '\r')
  [[ -z $shot_pid ]] || wait "$shot_pid"
  [[ $out == *"pass-exit: 0"* ]] || fail "the Win32 window: $out"
  sed -n 's/^pass: \([0-9.]*\) ms$/\1/p' <<<"$out"
}

# One case of `size` in round $2: prints its figure in `work`/figures.
run_case() {
  local name=$1 round=$2 figure shot='' shot_after=0 perf_out=''
  local runner_ms
  case $name in
    qt-runner) site_for "$name" "$qt_runner"; figure=$(time_linux_runner) ;;
    wine-runner) site_for "$name" "$win_runner"; figure=$(time_wine_runner) ;;
    qt-window)
      if [[ $round == 1 ]]; then
        runner_ms=$(awk -v s="$size" '$1 == s && $2 == "qt-runner" { print $3; exit }' "$work/figures")
        [[ -n $shots ]] && shot=$shots/qt-window-$size.png shot_after=$(echo "$runner_ms * 0.4" | bc)
        [[ -n $profile ]] && perf_out=$profile/qt-window-$size.perf.data
      fi
      site_for "$name" "$qt_window"; figure=$(time_qt_window "$shot" "$shot_after" "$perf_out") ;;
    wine-window)
      if [[ $round == 1 && -n $shots ]]; then
        runner_ms=$(awk -v s="$size" '$1 == s && $2 == "wine-runner" { print $3; exit }' "$work/figures")
        shot=$shots/win32-window-$size.png shot_after=$(echo "$runner_ms * 0.4" | bc)
      fi
      site_for "$name" "$win_window"; figure=$(time_wine_window "$shot" "$shot_after") ;;
  esac
  stop_standin
  [[ -n $figure ]] || fail "$name: no figure"
  echo "$size $name $figure" >>"$work/figures"
}

cases=()
[[ $toolkits == *qt* ]] && cases+=(qt-runner qt-window)
[[ $toolkits == *wine* ]] && cases+=(wine-runner wine-window)
[[ -z $shots ]] || mkdir -p "$shots"
[[ -z $profile ]] || mkdir -p "$profile"
: >"$work/figures"
for size in "${sizes[@]}"; do
  "$jailgen" --locations $((size / 4)) --containers 4 --bookings "$size" --seed 3 \
    --out "$work/jail.$size.sql"
  for round in $(seq "$runs"); do
    for name in "${cases[@]}"; do
      run_case "$name" "$round"
      echo "  $(tail -1 "$work/figures")" >&2
    done
  done
done

# Median (of an odd count, the middle one) and range of the figures of
# size $1, case $2.
summary() {
  awk -v s="$1" -v c="$2" '$1 == s && $2 == c { print $3 }' "$work/figures" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) printf "%9.0f  (%.0f-%.0f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
median() {
  awk -v s="$1" -v c="$2" '$1 == s && $2 == c { print $3 }' "$work/figures" | sort -n |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
echo "median ms (min-max) of $runs runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-11s %-6s %-26s %-26s %s\n' containers kit runner "window (click to box)" "window/runner"
for size in "${sizes[@]}"; do
  for kit in qt wine; do
    [[ $toolkits == *$kit* ]] || continue
    printf '%-11s %-6s %-26s %-26s %.2f\n' "$size" "$kit" "$(summary "$size" "$kit-runner")" \
      "$(summary "$size" "$kit-window")" \
      "$(echo "$(median "$size" "$kit-window") / $(median "$size" "$kit-runner")" | bc -l)"
  done
done
