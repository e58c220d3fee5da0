#!/usr/bin/env bash
# Runs every benchmark of a build: each program bin/bench_NAME, in name order, in a
# scratch folder of its own that is removed afterwards. A benchmark adds itself by
# building such a program (bench/CMakeLists.txt) that takes --work DIR, prints its
# figures and ends each comparison with a line "bench NAME ratio R". Extra arguments go
# to each. bench_window runs once more on an X server (Xvfb, with openbox as the window
# manager) where Xvfb is installed.
# Usage: [CORES=N] scripts/bench.sh [BUILD_DIR] [ARGS...]   (default build/bench)
# CORES=N pins the whole run, X server included, to the first N processors it may use.
set -euo pipefail
build=${1:-build/bench}
shift || true

if [ -n "${CORES:-}" ] && [ -z "${QS_BENCH_PINNED:-}" ]; then
  allowed=()
  for range in $(taskset -pc $$ | sed 's/.*: //' | tr ',' ' '); do
    if [[ $range == *-* ]]; then
      for ((cpu = ${range%-*}; cpu <= ${range#*-}; cpu++)); do allowed+=("$cpu"); done
    else
      allowed+=("$range")
    fi
  done
  if ! [[ $CORES =~ ^[1-9][0-9]*$ ]] || [ "$CORES" -gt ${#allowed[@]} ]; then
    echo "bench: CORES=$CORES, but ${#allowed[@]} processors may be used" >&2
    exit 2
  fi
  pinned=$(IFS=,; echo "${allowed[*]:0:$CORES}")
  echo "bench: pinned to processors $pinned"
  QS_BENCH_PINNED=1 exec taskset -c "$pinned" "$0" "$build" "$@"
fi

scratch_root=${QS_BENCH_DIR:-${TMPDIR:-/tmp}}
status=0
found=0
x_server=""
window_manager=""
display=""
stop_x() {
  for started in $window_manager $x_server; do
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
  done
}
trap stop_x EXIT

# Starts Xvfb on a free display and openbox on it; false where Xvfb is missing.
start_x() {
  command -v Xvfb >/dev/null || return 1
  local number
  number=$(mktemp "$scratch_root/qs-bench-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" 2>/dev/null &
  x_server=$!
  for _ in $(seq 100); do
    [ -s "$number" ] && break
    sleep 0.1
  done
  display=":$(head -n 1 "$number")"
  rm -f "$number"
  [ "$display" != ":" ] || return 1
  if command -v openbox >/dev/null; then
    DISPLAY=$display openbox >/dev/null 2>&1 &
    window_manager=$!
    sleep 1
  fi
}

# Interrupted, the benchmark running is stopped (bench_cli unmounts and removes its file
# systems on SIGTERM) before its scratch folder goes.
running=""
work=""
on_signal() {
  if [ -n "$running" ]; then
    kill -TERM "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  [ -z "$work" ] || rm -rf "$work"
  exit 130
}
trap on_signal INT TERM

run_one() {
  local bench=$1
  shift
  work=$(mktemp -d "$scratch_root/qs-bench.XXXXXX")
  "$bench" --work "$work" "$@" &
  running=$!
  if ! wait "$running"; then
    echo "bench: $(basename "$bench") failed" >&2
    status=1
  fi
  running=""
  rm -rf "$work"
  work=""
}

for bench in "$build"/bin/bench_*; do
  [ -x "$bench" ] || continue
  found=1
  echo "== $(basename "$bench")"
  run_one "$bench" "$@"
  if [ "$(basename "$bench")" = bench_window ]; then
    if [ -n "$display" ] || start_x; then
      echo "== bench_window --platform xcb (Xvfb $display${window_manager:+, openbox})"
      DISPLAY=$display run_one "$bench" --platform xcb "$@"
    else
      echo "bench: no Xvfb; bench_window ran on the offscreen platform only" >&2
    fi
  fi
done
if [ "$found" -eq 0 ]; then
  echo "bench: no bench_* programs in $build/bin (build the bench preset first)" >&2
  exit 1
fi
exit $status
