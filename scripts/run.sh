#!/usr/bin/env bash
# Starts the window program from a build folder. On a machine without a display it says
# so, and how to start it under Xvfb. A build without the window (QS_BUILD_UI=OFF) shows
# what the command-line tool makes of a generated sample module instead.
set -euo pipefail
build=${1:-build/dev}
bin="$build/bin"
if [ -x "$bin/QSPatcher" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "run: no display to show the window on; under Xvfb: xvfb-run -a $bin/QSPatcher" >&2
    exit 0
  fi
  exec "$bin/QSPatcher"
fi
sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
"$bin/make_sample_module" "$sample/Sample.esp"
"$bin/qspatch" index "$sample/Sample.esp"
