#!/usr/bin/env bash
# Starts the program from a build folder. Without the window program, or without a
# display to show it on, shows what the command-line tool makes of a generated sample
# module instead.
set -euo pipefail
build=${1:-build/dev}
bin="$build/bin"
if [ -x "$bin/QSPatcher" ] &&
   [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  exec "$bin/QSPatcher"
fi
[ -x "$bin/QSPatcher" ] && echo "run: no display to show the window on; showing qspatch instead" >&2
sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
"$bin/make_sample_module" "$sample/Sample.esp"
"$bin/qspatch" index "$sample/Sample.esp"
