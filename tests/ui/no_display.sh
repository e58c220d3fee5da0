#!/usr/bin/env bash
# QSPatcher started where no display answers: no DISPLAY and a dead WAYLAND_DISPLAY, then
# an X display that no server holds. Each time one line on stderr that says so, nothing on
# stdout, exit status 1 (not Qt's abort, 134, with its core file).
# Usage: no_display.sh PATH/QSPatcher
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
check() {
  local what=$1
  shift
  local code=0
  (cd "$work" && ulimit -c 0 && env -u QT_QPA_PLATFORM "$@" "$program" >"$work/out" 2>"$work/err") ||
    code=$?
  if [ "$code" -ne 1 ] || [ -s "$work/out" ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
     ! grep -q "^QSPatcher: found no display .*xvfb-run -a QSPatcher" "$work/err"; then
    echo "no_display: $what: exit $code, stdout $(wc -c <"$work/out") bytes, stderr:" >&2
    cat "$work/err" >&2
    status=1
  fi
}
check "no DISPLAY, dead WAYLAND_DISPLAY" env -u DISPLAY WAYLAND_DISPLAY=qs-no-such-wayland
check "an X display no server holds" env -u WAYLAND_DISPLAY DISPLAY=:4711
exit $status
